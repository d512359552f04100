/*
 * Helpers for the receipt tests: bytesOf turns a hex-and-quoted-text notation into bytes, indexOf,
 * contains and firstDifference search and compare output, listing prints bytes readably, and
 * bands, bandsToImage and inkColumns turn raster bands back into pictures for pixel checks.
 * ReceiptTest's SetUp and TearDown reset the image cache, logo locator and render observer and
 * write the default store settings.
 */
#include "receipt_test_support.h"

#include <algorithm>
#include <cstdio>

#include <QStringList>

#include "receipts/receipt_sections.h"

namespace tillora::test {

// Whitespace separates tokens; any other character starts a two-digit hex byte, while text between
// single quotes is copied as Latin-1. A missing closing quote takes the text to the end, a quote
// cannot appear inside text, and a pair that is not hex becomes 0.
Bytes bytesOf(const char *text) {
    Bytes out;
    const QString source = QString::fromLatin1(text);
    for (qsizetype i = 0; i < source.size();) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('\'')) {
            qsizetype end = source.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) end = source.size();
            for (const QChar ch : source.mid(i + 1, end - i - 1)) out.push_back(uint8_t(ch.unicode()));
            i = end + 1;
        } else if (c.isSpace()) {
            ++i;
        } else {
            out.push_back(uint8_t(source.mid(i, 2).toUInt(nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes latin1(const QString &text) {
    const QByteArray b = text.toLatin1();
    return Bytes(b.begin(), b.end());
}

// A start outside the haystack gives -1, and so does a start equal to its length; an empty needle
// matches at the start.
long indexOf(const Bytes &haystack, const Bytes &needle, long from) {
    if (from < 0 || size_t(from) > haystack.size()) return -1;
    const auto it = std::search(haystack.begin() + from, haystack.end(), needle.begin(), needle.end());
    return it == haystack.end() ? -1 : long(it - haystack.begin());
}

bool contains(const Bytes &haystack, const QString &text) { return indexOf(haystack, latin1(text)) >= 0; }

std::string listing(const Bytes &bytes) {
    std::string out;
    bool inText = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        // Bytes right after a command letter are arguments, shown as hex.
        const bool argument = i > 0 && (bytes[i - 1] == 0x1B || bytes[i - 1] == 0x1D || bytes[i - 1] == 0x1C ||
                                        (i > 1 && (bytes[i - 2] == 0x1B || bytes[i - 2] == 0x1D)) ||
                                        (i > 2 && bytes[i - 3] == 0x1B && bytes[i - 2] == 0x24));
        // The quote is always shown as hex because it delimits the text runs.
        const bool printable = b >= 0x20 && b < 0x7F && b != '\'' && !argument;
        if (printable) {
            if (!inText) out += out.empty() || out.back() == '\n' ? "'" : " '";
            inText = true;
            out += char(b);
            continue;
        }
        if (inText) out += "'";
        inText = false;
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!out.empty() && out.back() != '\n') out += ' ';
        out += hex;
        // Breaking after every line feed lets two listings be compared line by line in a test
        // failure.
        if (b == 0x0A) out += '\n';
    }
    if (inText) out += "'";
    return out;
}

std::string firstDifference(const Bytes &actual, const Bytes &expected) {
    const size_t common = std::min(actual.size(), expected.size());
    size_t at = 0;
    while (at < common && actual[at] == expected[at]) ++at;
    // Equal content and length give an empty string; when one is a prefix of the other, the
    // difference is reported at the shorter length.
    if (at == common && actual.size() == expected.size()) return {};
    const auto around = [at](const Bytes &b) {
        std::string s;
        // Shows up to 8 bytes before the difference and 7 after, with the differing byte
        // bracketed.
        for (size_t i = at >= 8 ? at - 8 : 0; i < std::min(b.size(), at + 8); ++i) {
            char hex[5];
            std::snprintf(hex, sizeof hex, i == at ? "[%02X]" : "%02X", b[i]);
            s += hex;
            s += ' ';
        }
        return s;
    };
    return "first difference at byte " + std::to_string(at) + " (actual " + std::to_string(actual.size()) +
           " bytes, expected " + std::to_string(expected.size()) + ")\n  actual:   " + around(actual) +
           "\n  expected: " + around(expected);
}

namespace {

// Offset of a band's first data byte and its width in columns.
struct BandRef {
    size_t data;
    int width;
};

// A band is the marker 1B 2A 21, a little-endian column count n and 3n data bytes; the scan jumps
// over the data so data bytes that look like a marker are not read as one.
std::vector<BandRef> bands(const Bytes &bytes) {
    std::vector<BandRef> out;
    for (size_t i = 0; i + 4 < bytes.size();) {
        if (bytes[i] == 0x1B && bytes[i + 1] == 0x2A && bytes[i + 2] == 0x21) {
            const int n = bytes[i + 3] | (bytes[i + 4] << 8);
            out.push_back({i + 5, n});
            i += 5 + 3 * size_t(n);
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

int bandCount(const Bytes &bytes) { return int(bands(bytes).size()); }

// Each band becomes 24 rows, three bytes per column from top to bottom, with the high bit as the
// upper dot. Set dots are black on white; the width is the widest band, and no bands gives a 1 × 1
// white picture.
QImage bandsToImage(const Bytes &bytes) {
    const std::vector<BandRef> all = bands(bytes);
    int width = 0;
    for (const BandRef &b : all) width = std::max(width, b.width);
    QImage picture(std::max(width, 1), std::max<int>(1, int(all.size()) * 24), QImage::Format_Grayscale8);
    picture.fill(255);
    for (size_t band = 0; band < all.size(); ++band)
        for (int x = 0; x < all[band].width; ++x)
            for (int dot = 0; dot < 24; ++dot)
                if (bytes[all[band].data + size_t(x) * 3 + size_t(dot / 8)] & (0x80 >> (dot % 8)))
                    picture.scanLine(int(band) * 24 + dot)[x] = 0;
    return picture;
}

// Returns the first and last columns holding any pixel darker than 128, or -1 for both when none
// do; a negative toX means the full width.
std::pair<int, int> inkColumns(const QImage &picture, int fromX, int toX) {
    if (toX < 0) toX = picture.width();
    int first = -1, last = -1;
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.constScanLine(y)[x] < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

void ReceiptTest::SetUp() {
    CoreTest::SetUp();
    // Clearing the cache and hooks before writing defaults means no test sees sections cached or
    // observed by another.
    PrintImageCache::clear();
    setLogoFileLocator(nullptr);
    setSectionRenderObserver(nullptr);
    const std::vector<std::pair<const char *, kevra::Value>> store = {
        {"branchName", kevra::Value(QStringLiteral("Corner Cafe"))},
        {"branchAddress", kevra::Value(QStringLiteral("12 Harbour Road, Dubai"))},
        {"branchAddress2", kevra::Value(QStringLiteral("Shop 4, Marina Walk"))},
        {"branchPhone1", kevra::Value(QStringLiteral("+971 4 555 0101"))},
        {"branchEmail", kevra::Value(QStringLiteral("hello@cornercafe.example"))},
        {"branchTaxNumber", kevra::Value(QStringLiteral("100234567800003"))},
        {"branchCurrency", kevra::Value(QStringLiteral("AED"))},
        {"licenseId", kevra::Value(int64_t(7))},
        {"showSecLangInReceipt", kevra::Value(true)},
        {"paperSize", kevra::Value(QStringLiteral("80mm"))},
    };
    for (const auto &[key, value] : store) setSetting(key, value);
}

void ReceiptTest::TearDown() {
    PrintImageCache::clear();
    setLogoFileLocator(nullptr);
    setSectionRenderObserver(nullptr);
    CoreTest::TearDown();
}

void ReceiptTest::setSetting(const char *key, const kevra::Value &value) {
    // The write is awaited so the next print reads the new value.
    wait(DB::main().put(QString::fromLatin1(key), value));
}

void ReceiptTest::removeSetting(const char *key) { wait(DB::main().deleteKey(QString::fromLatin1(key))); }

} // namespace tillora::test
