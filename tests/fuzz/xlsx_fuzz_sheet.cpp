// Holds the sheet scanner to the parser: on every input the scanner either gives exactly the
// parser's sheet, refuses what the parser refuses, or leaves the input to the parser. The column
// preview's walk takes the same input in small pieces and whole, and must only read or refuse. An
// input that starts as a zip ("PK") is read as a whole workbook and previewed instead, which must
// only read or refuse. The same input read as a shared-string table gives, for the entries a
// header row might name, what a whole read of the table gives, in pieces of any size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>

#include "services/xlsx/sheet_readers.h"
#include "services/xlsx/workbook_reader.h"
#include "support/sheet_generator.h"

using namespace tillora::xlsx;

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "xlsx_fuzz_sheet: %s\n", what);
    std::abort();
}

enum class Kind { read, declined, refused };

template <typename Reader>
Kind outcomeOf(Reader reader, Sheet *sheet) {
    try {
        *sheet = reader();
        return Kind::read;
    } catch (const NotForScanner &) {
        return Kind::declined;
    } catch (const XlsxError &) {
        return Kind::refused;
    }
}

const SheetContext &context() {
    static const SheetContext ctx = [] {
        SheetContext c;
        for (int i = 0; i < tillora::test::kGeneratedSharedStrings; ++i) c.sharedStrings.push_back(QStringLiteral("shared %1").arg(i));
        c.dateStyles = {false, true, false, true};
        return c;
    }();
    return ctx;
}

// Where both read, each named entry the walk finds is the whole table's entry, and it finds every
// named entry the table holds.
void sharedStringsAgree(const QByteArray &bytes, const uint8_t *data, size_t size) {
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    std::vector<int64_t> named{0};
    if (size > 1) named.push_back(data[1] % 8);
    if (size > 2) named.push_back(data[2] % 64);
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    SharedStrings whole;
    try {
        whole = readSharedStringTable(bytes, part);
    } catch (const XlsxError &) {
        return;
    }
    for (const qsizetype piece : {qsizetype(1) + (size > 0 ? data[0] % 61 : 0), qsizetype(size) + 1}) {
        std::vector<std::pair<int64_t, QString>> found;
        try {
            found = previewSharedStrings(bytes, named, piece);
        } catch (const XlsxError &) {
            continue;
        }
        if (found.empty()) continue; // left to a whole read
        for (const auto &[index, text] : found)
            if (size_t(index) >= whole.size() || whole[size_t(index)] != text) fail("a named shared string differs from a whole read");
        const size_t held = size_t(std::count_if(named.begin(), named.end(), [&](int64_t i) { return size_t(i) < whole.size(); }));
        if (found.size() != held) fail("the walk missed a named shared string");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("PK")) {
        try {
            (void)readWorkbook(bytes);
        } catch (const XlsxError &) {
        }
        try {
            (void)readHeaderRow(bytes);
        } catch (const XlsxError &) {
        }
        return 0;
    }
    const QString name = QStringLiteral("S");
    const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
    Sheet fast, full;
    const Kind scanned = outcomeOf([&] { return scanSheet(bytes, name, part, context()); }, &fast);
    const Kind parsed = outcomeOf([&] { return parseSheet(bytes, name, part, context()); }, &full);
    if (parsed == Kind::declined) fail("the parser declined");
    if (scanned == Kind::read && parsed != Kind::read) fail("the scanner read a part the parser refuses");
    if (scanned == Kind::read && !(fast == full)) fail("the scanner's sheet differs from the parser's");
    if (scanned == Kind::refused && parsed != Kind::refused) fail("the scanner refused a part the parser reads");
    // Pieces cut anywhere, down to single bytes: a tag or a row split between two pieces.
    for (const qsizetype piece : {qsizetype(1) + (size > 0 ? data[0] % 61 : 0), qsizetype(size) + 1}) {
        try {
            (void)previewFirstRow(bytes, part, context(), piece);
        } catch (const XlsxError &) {
        }
    }
    sharedStringsAgree(bytes, data, size);
    return 0;
}
