#pragma once

#include <string>

#include <QImage>
#include <QString>

#include "core_test_support.h"
#include "receipts/print_style.h"

namespace tillora::test {

// "1B 24 00 00 'Tea' 0A": hex bytes and quoted Latin-1 text.
Bytes bytesOf(const char *listing);
Bytes cat(std::initializer_list<Bytes> parts);
Bytes latin1(const QString &text);
// Position of needle in haystack at or after from, or -1.
long indexOf(const Bytes &haystack, const Bytes &needle, long from = 0);
bool contains(const Bytes &haystack, const QString &text);
// The bytes as a listing bytesOf reads back, one printed line per row.
std::string listing(const Bytes &bytes);
// Where two byte lists first differ, with the bytes around it, or "" when equal.
std::string firstDifference(const Bytes &actual, const Bytes &expected);

// The raster bands of a byte list drawn back as a picture: one row per band dot row, black dots on
// white; bands of separate images are stacked.
QImage bandsToImage(const Bytes &bytes);
int bandCount(const Bytes &bytes);
// Leftmost and rightmost columns holding a dot, or (-1, -1) for none.
std::pair<int, int> inkColumns(const QImage &picture, int fromX = 0, int toX = -1);

// The boxes fresh, the clock fixed, a known store in the settings and an empty section cache.
class ReceiptTest : public CoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    void setSetting(const char *key, const kevra::Value &value);
    void removeSetting(const char *key);
};

} // namespace tillora::test
