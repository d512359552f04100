#include <string>

#include <gtest/gtest.h>

#include "services/xlsx/sheet_readers.h"
#include "support/sheet_generator.h"
#include "support/workbook_writers.h"

namespace tillora {
namespace {

using namespace xlsx;

// What a reader made of a part: the sheet, or that it declined or refused.
struct Outcome {
    enum Kind { read, declined, refused } kind;
    Sheet sheet;
    std::string reason;
};

template <typename Reader>
Outcome outcomeOf(Reader reader) {
    try {
        return {Outcome::read, reader(), {}};
    } catch (const NotForScanner &) {
        return {Outcome::declined, Sheet(), {}};
    } catch (const XlsxError &e) {
        return {Outcome::refused, Sheet(), e.what()};
    }
}

SheetContext generatedContext() {
    SheetContext ctx;
    for (int i = 0; i < test::kGeneratedSharedStrings; ++i) ctx.sharedStrings.push_back(QStringLiteral("shared %1").arg(i));
    ctx.dateStyles = {false, true, false, true};
    return ctx;
}

// The scanner is a fast path: on every part it takes it must give exactly what the parser gives,
// refuse what the parser refuses, and otherwise leave the part to the parser.
TEST(XlsxSheetReadersTest, TheScannerGivesWhatTheParserGivesOnGeneratedSheets) {
    const SheetContext ctx = generatedContext();
    int scanned = 0, refused = 0;
    constexpr uint32_t kSeeds = 3000;
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        const QByteArray xml = test::generatedSheet(seed);
        const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
        const Outcome fast = outcomeOf([&] { return scanSheet(xml, QStringLiteral("S"), part, ctx); });
        const Outcome full = outcomeOf([&] { return parseSheet(xml, QStringLiteral("S"), part, ctx); });
        ASSERT_NE(full.kind, Outcome::declined);
        if (fast.kind == Outcome::read) {
            ++scanned;
            ASSERT_EQ(full.kind, Outcome::read) << "seed " << seed << ": " << full.reason << "\n" << xml.toStdString();
            ASSERT_TRUE(fast.sheet == full.sheet) << "seed " << seed << "\n" << xml.toStdString();
        } else if (fast.kind == Outcome::refused) {
            ASSERT_EQ(full.kind, Outcome::refused) << "seed " << seed << ": " << fast.reason << "\n" << xml.toStdString();
        }
        if (full.kind == Outcome::refused) ++refused;
        // What a read uses: the scanner's sheet, else the parser's answer.
        const Outcome used = outcomeOf([&] { return readSheet(xml, QStringLiteral("S"), part, ctx); });
        ASSERT_EQ(used.kind, full.kind) << "seed " << seed;
        if (used.kind == Outcome::read) ASSERT_TRUE(used.sheet == full.sheet) << "seed " << seed;
        else ASSERT_EQ(used.reason, full.reason) << "seed " << seed;
    }
    // The generator must mostly make sheets the scanner takes, and some that must be refused.
    EXPECT_GT(scanned, int(kSeeds) * 6 / 10);
    EXPECT_GT(refused, int(kSeeds) / 20);
}

// Processing instructions the scanner passes over must be ones the parser takes: a target with a
// colon or that does not start a name is refused there, so the scanner must not read past it.
TEST(XlsxSheetReadersTest, TheScannerLeavesOddProcessingInstructionsToTheParser) {
    struct Case {
        const char *instruction;
        bool valid;
    };
    const Case cases[] = {
        {"<?mso-application progid=\"x\"?>", true},
        {"<?a?>", true},
        {"<?:xml version=\"1.0\"?>", false},
        {"<?a:b c?>", false},
        {"<?1a b?>", false},
        {"<?-a?>", false},
        {"<?" "?>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instruction);
        const QByteArray xml = QByteArray(c.instruction) + "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";
        const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
        const Outcome fast = outcomeOf([&] { return scanSheet(xml, QStringLiteral("S"), part, SheetContext()); });
        const Outcome full = outcomeOf([&] { return parseSheet(xml, QStringLiteral("S"), part, SheetContext()); });
        ASSERT_EQ(full.kind, c.valid ? Outcome::read : Outcome::refused) << full.reason;
        if (c.valid) {
            ASSERT_EQ(fast.kind, Outcome::read);
            EXPECT_TRUE(fast.sheet == full.sheet);
        } else {
            EXPECT_NE(fast.kind, Outcome::read);
        }
    }
}

// Both readers stop at the workbook's cell budget, wherever in the sheet it runs out.
TEST(XlsxSheetReadersTest, BothReadersStopAtTheCellBudget) {
    const QByteArray xml = "<worksheet><sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c t=\"inlineStr\"><is><t>x</t></is></c>"
                           "<c><v/></c></row></sheetData></worksheet>";
    SheetContext ctx;
    for (const int64_t budget : {int64_t(0), int64_t(3), int64_t(4)}) {
        SCOPED_TRACE(budget);
        ctx.cellsLeft = budget;
        for (const auto &read : {&scanSheet, &parseSheet}) {
            const Outcome o = outcomeOf([&] { return read(xml, QStringLiteral("S"), QStringLiteral("p"), ctx); });
            if (budget >= 4) {
                ASSERT_EQ(o.kind, Outcome::read);
                EXPECT_EQ(o.sheet.cellCount(), 4u);
            } else {
                ASSERT_EQ(o.kind, Outcome::refused);
                EXPECT_EQ(o.reason, kTooLarge);
            }
        }
    }
}

} // namespace
} // namespace tillora

using tillora::xlsx::TextStore;

// Texts are held as UTF-8 where it holds them as they are, and whole where it cannot.
TEST(TextStore, GivesBackEveryTextAsItWasGiven) {
    const QString texts[] = {QString(), "plain", QString::fromUtf8("été ☕ 😀"), QString(QChar(0xD800)) + "lone",
                             QString("lone") + QChar(0xDC00), QString(QChar(0xFEFF)) + "mark first",
                             QString("mark ") + QChar(0xFEFF), QString(QChar(0))};
    TextStore store;
    std::vector<TextStore::Ref> refs;
    for (const QString &t : texts) refs.push_back(store.add(t));
    for (size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(store.text(refs[i]), texts[i]) << i;
    EXPECT_EQ(store.text(store.addUtf8("\xEF\xBB\xBF" "after")), QString(QChar(0xFEFF)) + "after");
}
