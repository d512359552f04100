/*
 * Pins down the exact bytes EscPosBuilder returns for receipt output: rows of columns on a
 * twelve-unit grid, style changes, cuts, feeds, Code 39 barcodes, raster images and Latin-1 text
 * encoding. It also checks how the paper size is read from the stored settings. Expected output is
 * written as hex text with the hex helper and assembled with cat and repeat. The builder remembers
 * the style it last sent and emits only what changes, so cases check both the bytes returned and
 * that a failing call leaves currentStyle at the default. Each case builds a fresh builder so that
 * remembered style from one case cannot alter another's bytes.
 */
#include <functional>

#include <QImage>
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "db/dbs.h"
#include "receipts/escpos_builder.h"
#include "receipts/receipt_configs.h"

namespace tillora {
namespace {

// Splits the text on spaces and parses each part as base-16 into one byte. A part that fails to
// parse becomes 0, because toUInt returns 0 and its ok flag is ignored; values above 255 are cut
// to their low byte by the uint8_t cast.
Bytes hex(const char *text) {
    Bytes out;
    for (const QString &part : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(uint8_t(part.toUInt(nullptr, 16)));
    return out;
}

// Joins the byte runs in the order given.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns n copies of the byte c; n is expected to be non-negative, since it is cast to size_t.
Bytes repeat(char c, int n) { return Bytes(size_t(n), uint8_t(c)); }

// Starts from a default PrintStyle and applies the change through copyWith, so each style names
// only the fields that differ from the default.
PrintStyle style(std::function<void(PrintStyle &)> change) { return PrintStyle().copyWith(change); }

// One named expectation: the paper size, the call made on a fresh builder for that paper, and the
// exact bytes that call must return.
struct ByteCase {
    const char *name;
    PaperSize paper;
    std::function<Bytes(EscPosBuilder &)> build;
    Bytes expected;
};

TEST(EscPosBuilderTest, ProducesExactBytes) {
    const PrintStyle dineIn = style([](PrintStyle &s) {
        s.bold = true;
        s.underline = true;
        s.align = PrintAlign::center;
    });
    // Out-of-range feeds (256 and -1) and zero blank lines return no bytes at all, while feed(0)
    // still emits the feed command with a count of 0. The curly apostrophe in the last case shows
    // that text lines pass through encode.
    const std::vector<ByteCase> cases = {
        {"centred row", PaperSize::mm80,
         [&](EscPosBuilder &b) { return b.row({PrintColumn(1), PrintColumn(11, "DINE-IN", dineIn)}); },
         hex("1B 24 00 00 1C 2E 1B 24 0B 01 1B 61 31 1B 45 01 1B 2D 01 1C 2E 44 49 4E 45 2D 49 4E 0A")},
        {"equal style again", PaperSize::mm80,
         [&](EscPosBuilder &b) {
             b.applyStyle(dineIn);
             // Applying a style equal to the one already in effect returns only the two-byte tail
             // that every style change ends with.
             return b.applyStyle(dineIn);
         },
         hex("1C 2E")},
        {"back to default", PaperSize::mm80,
         [&](EscPosBuilder &b) {
             // Going back to default from a double-size variant of dineIn emits four settings, one
             // for each field that differs. Each appears once, in the same order as after
             // forgetStyle further down.
             b.applyStyle(dineIn.copyWith([](PrintStyle &s) { s.height = s.width = 2; }));
             return b.applyStyle(PrintStyle());
         },
         hex("1B 61 30 1B 45 00 1B 2D 00 1D 21 00 1C 2E")},
        {"double size", PaperSize::mm80,
         [](EscPosBuilder &b) { return b.applyStyle(style([](PrintStyle &s) { s.height = s.width = 2; })); },
         hex("1D 21 11 1C 2E")},
        {"double height only", PaperSize::mm80,
         [](EscPosBuilder &b) { return b.applyStyle(style([](PrintStyle &s) { s.height = 2; })); },
         hex("1D 21 01 1C 2E")},
        {"whole line ignores alignment for position", PaperSize::mm80,
         [](EscPosBuilder &b) {
             // A whole line always starts at position zero, even when right-aligned, but the
             // alignment setting is still sent.
             return b.textLine("Hi", style([](PrintStyle &s) { s.align = PrintAlign::right; }));
         },
         hex("1B 24 00 00 1B 61 32 1C 2E 48 69 0A")},
        {"right column", PaperSize::mm80,
         [](EscPosBuilder &b) {
             // The start position 546 from the comment below is written low byte first, as 22 02.
             return b.row({PrintColumn(6), PrintColumn(6, "AB", style([](PrintStyle &s) {
                                                 s.align = PrintAlign::right;
                                             }))});
         },
         // 575 - 5 - 2 x 12 = 546
         hex("1B 24 00 00 1C 2E 1B 24 22 02 1B 61 32 1C 2E 41 42 0A")},
        {"cut", PaperSize::mm58, [](EscPosBuilder &b) { return b.cut(); }, hex("0A 0A 0A 0A 0A 1D 56 30")},
        {"drawer pulse", PaperSize::mm72, [](EscPosBuilder &b) { return b.drawerPulse(); },
         hex("1B 70 30 33 30")},
        {"feed", PaperSize::mm80, [](EscPosBuilder &b) { return b.feed(3); }, hex("1B 64 03")},
        {"feed 0", PaperSize::mm80, [](EscPosBuilder &b) { return b.feed(0); }, hex("1B 64 00")},
        {"feed 255", PaperSize::mm80, [](EscPosBuilder &b) { return b.feed(255); }, hex("1B 64 FF")},
        {"feed 256", PaperSize::mm80, [](EscPosBuilder &b) { return b.feed(256); }, {}},
        {"feed -1", PaperSize::mm80, [](EscPosBuilder &b) { return b.feed(-1); }, {}},
        {"blank lines", PaperSize::mm80, [](EscPosBuilder &b) { return b.blankLines(2); }, hex("0A 0A")},
        {"no blank lines", PaperSize::mm80, [](EscPosBuilder &b) { return b.blankLines(0); }, {}},
        {"apostrophe", PaperSize::mm80, [](EscPosBuilder &b) { return b.textLine(u"it\u2019s"_qs); },
         hex("1B 24 00 00 1C 2E 69 74 27 73 0A")},
    };
    for (const ByteCase &c : cases) {
        // A fresh builder per case keeps each expected byte string independent of the cases before
        // it.
        EscPosBuilder b(c.paper);
        EXPECT_EQ(c.build(b), c.expected) << c.name;
    }
}

// The rule is one dash per character of the line: 32, 42 and 48 for 58, 72 and 80 mm. It is
// preceded by a jump to position zero and a style tail.
TEST(EscPosBuilderTest, RuleSpansTheLine) {
    const std::vector<std::pair<PaperSize, int>> cases = {
        {PaperSize::mm58, 32}, {PaperSize::mm72, 42}, {PaperSize::mm80, 48}};
    for (const auto &[paper, chars] : cases) {
        EscPosBuilder b(paper);
        EXPECT_EQ(b.rule(), cat({hex("1B 24 00 00 1C 2E"), repeat('-', chars), hex("0A")})) << chars;
    }
}

// capacity gives how many encoded bytes fit in a column, from its starting grid index, its width
// and its style. Capacities sum to less than the line: two halves on 80 mm hold 23 each of 48.
// Double width halves the last column's room, rounding down, so 43 becomes 21 and 19 comes from
// 38.
TEST(EscPosBuilderTest, CapacitiesOfTheRowShapes) {
    struct Case {
        PaperSize paper;
        std::vector<int> sixSix, sevenTwoOneTwo, oneEleven, oneElevenDouble;
    };
    const std::vector<Case> cases = {
        {PaperSize::mm58, {15, 15}, {18, 4, 2, 4}, {2, 28}, {2, 14}},
        {PaperSize::mm72, {20, 20}, {24, 6, 3, 6}, {3, 38}, {3, 19}},
        {PaperSize::mm80, {23, 23}, {27, 7, 3, 7}, {3, 43}, {3, 21}},
    };
    const PrintStyle wide = style([](PrintStyle &s) { s.width = 2; });
    for (const Case &c : cases) {
        const EscPosBuilder b(c.paper);
        // Walks the columns left to right, passing each its starting grid index; only the last
        // column gets lastStyle.
        auto shape = [&](std::vector<int> widths, const PrintStyle &lastStyle = {}) {
            std::vector<int> caps;
            int index = 0;
            for (size_t k = 0; k < widths.size(); ++k) {
                caps.push_back(b.capacity(index, widths[k], k + 1 == widths.size() ? lastStyle : PrintStyle()));
                index += widths[k];
            }
            return caps;
        };
        EXPECT_EQ(shape({6, 6}), c.sixSix);
        EXPECT_EQ(shape({7, 2, 1, 2}), c.sevenTwoOneTwo);
        EXPECT_EQ(shape({1, 11}), c.oneEleven);
        EXPECT_EQ(shape({1, 11}, wide), c.oneElevenDouble);
    }
}

TEST(EscPosBuilderTest, PositionsUseTheRealCharacterWidthOn72mm) {
    // With a 12-dot character these would land on 470 and 232.
    EscPosBuilder right(PaperSize::mm72);
    const PrintStyle alignRight = style([](PrintStyle &s) { s.align = PrintAlign::right; });
    // D5 01 is 469 and E7 00 below is 231, one dot less than the 12-dot figures, so 72 mm
    // positions use a narrower character.
    EXPECT_EQ(right.textAt(hex("41 42 43"), alignRight, 6, 6), hex("1B 24 D5 01 1B 61 32 1C 2E 41 42 43"));

    EscPosBuilder centre(PaperSize::mm72);
    const PrintStyle alignCentre = style([](PrintStyle &s) { s.align = PrintAlign::center; });
    EXPECT_EQ(centre.textAt(EscPosBuilder::encode("DINE-IN"), alignCentre, 1, 11),
              cat({hex("1B 24 E7 00 1B 61 31 1C 2E"), EscPosBuilder::encode("DINE-IN")}));
}

TEST(EscPosBuilderTest, PositionRoundsHalvesAwayFromZero) {
    // An odd byte count centred in 1 + 11 on 80 mm lands on a half dot; even rounding would differ.
    const std::vector<std::pair<int, Bytes>> cases = {
        {1, hex("1B 24 2F 01")}, // 302.5
        {2, hex("1B 24 29 01")}, // 296.5
        {7, hex("1B 24 0B 01")}, // 266.5
    };
    const PrintStyle alignCentre = style([](PrintStyle &s) { s.align = PrintAlign::center; });
    // Half dots round away from zero: 302.5 becomes 303 (2F 01), 296.5 becomes 297 (29 01) and
    // 266.5 becomes 267 (0B 01). The last one matches the centred DINE-IN row above. Each extra
    // byte moves the start half a character left, 302.5 - 296.5 = 6, so a character is 12 dots on
    // 80 mm.
    for (const auto &[n, position] : cases) {
        EscPosBuilder b(PaperSize::mm80);
        const Bytes out = b.textAt(repeat('x', n), alignCentre, 1, 11);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), position) << n;
    }
}

TEST(EscPosBuilderTest, PositionLeftOfTheLineStartsAtZero) {
    EscPosBuilder b(PaperSize::mm80);
    // Thirty right-aligned bytes in a one-unit column would end up starting left of the line, so
    // the position is held at zero instead of going negative.
    const Bytes out = b.textAt(repeat('x', 30), style([](PrintStyle &s) { s.align = PrintAlign::right; }), 0, 1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), hex("1B 24 00 00"));
}

TEST(EscPosBuilderTest, LongCellContinuesOnFollowingLines) {
    EscPosBuilder b(PaperSize::mm80);
    // The 7-unit column on 80 mm holds 27 bytes, as in the capacity table, so the 40-byte name
    // prints 27 bytes and then 13 on a second line. The empty columns still get their positions on
    // both lines.
    const Bytes name = repeat('N', 40);
    const Bytes otherColumns = hex("1B 24 4F 01 1C 2E 1B 24 AF 01 1C 2E 1B 24 DF 01 1C 2E");
    const Bytes expected = cat({hex("1B 24 00 00 1C 2E"), repeat('N', 27), otherColumns, hex("0A"),
                                hex("1B 24 00 00 1C 2E"), repeat('N', 13), otherColumns, hex("0A")});
    // fromEncoded takes bytes that are already encoded instead of text.
    EXPECT_EQ(b.row({PrintColumn::fromEncoded(7, name), PrintColumn(2), PrintColumn(1), PrintColumn(2)}), expected);
}

TEST(EscPosBuilderTest, RowRunsUntilEveryColumnIsDone) {
    // 58 mm, 15 bytes a half: the left cell needs three lines, the right one two.
    EscPosBuilder b(PaperSize::mm58);
    const Bytes left = hex("1B 24 00 00 1C 2E");
    const Bytes right = hex("1B 24 BF 00 1C 2E");
    const Bytes expected = cat({left, repeat('A', 15), right, repeat('B', 15), hex("0A"),
                                left, repeat('A', 15), right, repeat('B', 1), hex("0A"),
                                left, repeat('A', 5), right, hex("0A")});
    // Line by line, the 35 'A's split as 15, 15 and 5, and the 16 'B's as 15 and 1. On the third
    // line the right column gets its position but no bytes.
    EXPECT_EQ(b.row({PrintColumn(6, QString(35, 'A')), PrintColumn(6, QString(16, 'B'))}), expected);
}

TEST(EscPosBuilderTest, ContinuationKeepsTheCellStyle) {
    EscPosBuilder b(PaperSize::mm58);
    const PrintStyle bold = style([](PrintStyle &s) { s.bold = true; });
    // The bold cell switches bold on again at the start of each continuation line and off for the
    // default column after it, so every printed line carries its own styling.
    const Bytes expected = cat({hex("1B 24 00 00 1B 45 01 1C 2E"), repeat('A', 15), hex("1B 24 BF 00 1B 45 00 1C 2E 0A"),
                                hex("1B 24 00 00 1B 45 01 1C 2E"), repeat('A', 1), hex("1B 24 BF 00 1B 45 00 1C 2E 0A")});
    EXPECT_EQ(b.row({PrintColumn(6, QString(16, 'A'), bold), PrintColumn(6)}), expected);
}

// Each bad row must throw, and currentStyle must still be the default afterwards even though the
// first column of several cases is bold.
TEST(EscPosBuilderTest, BadRowsFailWithoutChangingTheStyle) {
    const PrintStyle bold = style([](PrintStyle &s) { s.bold = true; });
    const PrintStyle triple = style([](PrintStyle &s) { s.width = 3; });
    struct Case {
        const char *name;
        std::function<std::vector<PrintColumn>()> columns;
        const char *message; // nullptr: an encoding error
    };
    // Widths must total 12 and each must be 1 to 12. A triple-width character cannot fit a
    // one-unit column on 58 mm, which holds only 2 bytes at normal width. Arabic text cannot be
    // encoded at all.
    const std::vector<Case> cases = {
        {"short", [&] { return std::vector<PrintColumn>{PrintColumn(6, "A", bold), PrintColumn(5)}; },
         "Total columns width must be equal to 12"},
        {"long", [&] { return std::vector<PrintColumn>{PrintColumn(6, "A", bold), PrintColumn(7)}; },
         "Total columns width must be equal to 12"},
        {"empty", [] { return std::vector<PrintColumn>{}; }, "Total columns width must be equal to 12"},
        {"width 0", [] { return std::vector<PrintColumn>{PrintColumn(0), PrintColumn(12)}; },
         "Column width must be between 1..12"},
        {"width 13", [] { return std::vector<PrintColumn>{PrintColumn(13)}; }, "Column width must be between 1..12"},
        {"no room for a character", [&] { return std::vector<PrintColumn>{PrintColumn(1, "X", triple), PrintColumn(11)}; },
         "Column is too narrow for its text"},
        {"arabic", [&] { return std::vector<PrintColumn>{PrintColumn(6, "A", bold), PrintColumn(6, u"\u0639"_qs)}; },
         nullptr},
    };
    for (const Case &c : cases) {
        EscPosBuilder b(PaperSize::mm58);
        try {
            b.row(c.columns());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EncodingError &) {
            // Only the case marked nullptr may fail with an encoding error; every other case must
            // fail with its exact message.
            EXPECT_EQ(c.message, nullptr) << c.name;
        } catch (const EscPosError &e) {
            ASSERT_NE(c.message, nullptr) << c.name;
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(b.currentStyle(), PrintStyle()) << c.name;
    }
}

TEST(EscPosBuilderTest, EncodesLatin1WithSubstitutions) {
    // Text becomes single Latin-1 bytes. Typographic quotes and the bullet get ASCII substitutes,
    // control characters below 0x20 and 0x7F become spaces, and 0x80 and up to U+00FF pass through
    // unchanged. Empty text gives no bytes.
    const std::vector<std::pair<QString, Bytes>> cases = {
        {u"\u2019"_qs, hex("27")}, {u"\u00B4"_qs, hex("27")}, {u"\u00BB"_qs, hex("22")},
        {u"\u2022"_qs, hex("2E")}, {u"\u00A0\u00E9\u00FF"_qs, hex("A0 E9 FF")}, {u"Ab1"_qs, hex("41 62 31")},
        {QString(), {}},
        // Control characters in user text would drive the printer: ESC @, GS V (cut), ESC p (drawer).
        {u"A\u001B@B"_qs, hex("41 20 40 42")}, {u"\u001DV0"_qs, hex("20 56 30")},
        {u"\u001Bp03"_qs, hex("20 70 30 33")}, {u"a\tb\nc\rd\u0000"_qs, hex("61 20 62 20 63 20 64 20")},
        {u"x\u007Fy\u0080"_qs, hex("78 20 79 80")},
    };
    for (const auto &[text, bytes] : cases) EXPECT_EQ(EscPosBuilder::encode(text), bytes) << text.toStdString();

    // Characters above U+00FF, whether Arabic, U+0100 or an emoji, throw both from encode and from
    // textLine.
    for (const QString &bad : {u"\u0639"_qs, u"A\u0100"_qs, u"\U0001F600"_qs}) {
        EXPECT_THROW(EscPosBuilder::encode(bad), EncodingError) << bad.toStdString();
        EscPosBuilder b(PaperSize::mm80);
        EXPECT_THROW(b.textLine(bad), EncodingError);
    }
}

TEST(EscPosBuilderTest, ForgottenStyleIsRestatedOnce) {
    EscPosBuilder b(PaperSize::mm80);
    b.applyStyle(style([](PrintStyle &s) { s.bold = true; }));
    // After forgetStyle, the next applyStyle restates every setting once, even ones that match; a
    // second equal apply returns only the tail again. Forgetting before a default-styled textLine
    // likewise restates all the defaults inside that line.
    b.forgetStyle();
    EXPECT_EQ(b.applyStyle(style([](PrintStyle &s) { s.bold = true; })),
              hex("1B 61 30 1B 45 01 1B 2D 00 1D 21 00 1C 2E"));
    EXPECT_EQ(b.applyStyle(style([](PrintStyle &s) { s.bold = true; })), hex("1C 2E"));
    b.forgetStyle();
    EXPECT_EQ(b.textLine("x"), hex("1B 24 00 00 1B 61 30 1B 45 00 1B 2D 00 1D 21 00 1C 2E 78 0A"));
}

TEST(EscPosBuilderTest, Code39) {
    EscPosBuilder b(PaperSize::mm80);
    // Each element must be one character from digits, uppercase letters, space or $%*+-./; the
    // data bytes follow the header and end with 00. The centring is sent only in the first call,
    // since the second starts already centred.
    EXPECT_EQ(b.code39({"1", "2", "A"}), hex("1B 61 31 1C 2E 1D 48 02 1D 6B 04 31 32 41 00"));
    EXPECT_EQ(b.code39({"0", "9", "Z", " ", "$", "%", "*", "+", "-", ".", "/"}),
              hex("1C 2E 1D 48 02 1D 6B 04 30 39 5A 20 24 25 2A 2B 2D 2E 2F 00"));

    // An empty list fails with the range message. Lowercase, multi-character, empty, underscore
    // and non-ASCII entries fail as not valid. A failure leaves the style at the default.
    const std::vector<std::pair<QStringList, const char *>> bad = {
        {{}, "Barcode: Wrong data range"},
        {{"1", "a"}, "Barcode: Data is not valid"},
        {{"AB"}, "Barcode: Data is not valid"},
        {{""}, "Barcode: Data is not valid"},
        {{"_"}, "Barcode: Data is not valid"},
        {{u"\u00C9"_qs}, "Barcode: Data is not valid"},
    };
    for (const auto &[chars, message] : bad) {
        EscPosBuilder fresh(PaperSize::mm80);
        try {
            fresh.code39(chars);
            ADD_FAILURE() << chars.join(',').toStdString() << ": no error";
        } catch (const EscPosError &e) {
            EXPECT_STREQ(e.what(), message) << chars.join(',').toStdString();
        }
        EXPECT_EQ(fresh.currentStyle(), PrintStyle());
    }
}

// Builds a white Grayscale8 image and sets each listed (x, y, value) pixel; with one byte per
// pixel, scanLine(y)[x] addresses the pixel directly.
QImage greyImage(int w, int h, std::initializer_list<std::tuple<int, int, int>> pixels) {
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(255);
    for (const auto &[x, y, v] : pixels) img.scanLine(y)[x] = uchar(v);
    return img;
}

TEST(EscPosBuilderTest, ImageBandBytes) {
    // Column 0: black and grey 127 are dots; column 1: grey 128 is not, the black bottom pixel is.
    EscPosBuilder b(PaperSize::mm58);
    const QImage tiny = greyImage(2, 3, {{0, 0, 0}, {0, 1, 127}, {1, 1, 128}, {1, 2, 0}});
    // The image is two columns of three bytes each, with the top row in the highest bit. Column 0
    // gives C0 (rows 0 and 1) and column 1 gives 20 (row 2 only).
    EXPECT_EQ(b.image(tiny), hex("1B 61 31 1C 2E 1B 33 00 1B 2A 21 02 00 C0 00 00 20 00 00 0A 1B 32"));

    // Rows 0 and 23 fill the first band's outer bits; row 25 is the second band's second dot.
    EscPosBuilder tall(PaperSize::mm80);
    const QImage column = greyImage(1, 26, {{0, 0, 0}, {0, 23, 0}, {0, 25, 0}});
    // Twenty-six rows need two bands. The first band's column is 80 00 01 (rows 0 and 23), and the
    // second band's column starts with 40 because row 25 is its second row.
    EXPECT_EQ(tall.image(column),
              hex("1B 61 31 1C 2E 1B 33 00 1B 2A 21 01 00 80 00 01 0A 1B 2A 21 01 00 40 00 00 0A 1B 32"));
}

TEST(EscPosBuilderTest, ImageBandCountAndWidth) {
    // A height that is a multiple of 24 still gets a full padding band.
    const std::vector<std::pair<int, int>> heightToBands = {{1, 1}, {23, 1}, {24, 2}, {25, 2}, {48, 3}};
    for (const auto &[height, bands] : heightToBands) {
        EscPosBuilder b(PaperSize::mm58);
        // The width 600 appears in the header as 58 02, low byte first.
        const Bytes out = b.image(greyImage(600, height, {}));
        const Bytes header = hex("1B 2A 21 58 02");
        // Each band is the five-byte header, three bytes per column of the 600, and one line feed.
        const size_t body = header.size() + 3 * 600 + 1;
        // centre style (5), line spacing 0 (3), the bands, default spacing (2)
        ASSERT_EQ(out.size(), 5 + 3 + bands * body + 2) << height;
        for (int k = 0; k < bands; ++k) {
            const auto start = out.begin() + 8 + k * long(body);
            EXPECT_EQ(Bytes(start, start + 5), header) << height << " band " << k;
        }
    }
}

class ReceiptConfigsTest : public test::CoreTest {};

TEST_F(ReceiptConfigsTest, PaperSizeFromStoredText) {
    const std::vector<std::pair<const char *, int>> cases = {
        {"58mm", 32}, {"72mm", 42}, {"80mm", 48}, {"A4", 42}, {"A5", 42}, {"", 42}, {"80MM", 42}};
    for (const auto &[stored, chars] : cases) {
        // wait blocks until the store has written the value, so the generator reads the new size.
        wait(DB::main().put("paperSize", kevra::Value(QString::fromLatin1(stored))));
        EXPECT_EQ(ReceiptConfigs::getGenerator().charsPerLine(), chars) << stored;
    }
    wait(DB::main().deleteKey("paperSize"));
    EXPECT_EQ(ReceiptConfigs::getPaperSize(), PaperSize::mm72);
}

} // namespace
} // namespace tillora
