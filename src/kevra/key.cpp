#include "kevra/key.h"

#include <cstring>

#include "kevra/error.h"

namespace kevra {

Key::Key(const Value &v) : v_(v) {
    if (!v.isInt() && !v.isString())
        throw KevraError("Keys must be integers or strings, not " + v.typeName() + ".");
}

QString Key::toString() const { return isInt() ? QString::number(intValue()) : v_.toString(); }

void Key::checkStorable() const {
    if (isInt()) {
        const int64_t i = intValue();
        if (i < 0 || i > kMaxIntKey)
            throw KevraError(QStringLiteral("Integer key %1 is out of range: keys go from 0 to 4294967295.").arg(i));
    } else if (utf8().size() > kMaxStringKeyBytes) {
        throw KevraError(QStringLiteral("String key of %1 UTF-8 bytes is too long: at most 255 are allowed.")
                             .arg(utf8().size()));
    }
}


int compareUtf8AsUtf16(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c == 0) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    size_t i = 0;
    while (a[i] == b[i]) ++i;
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Byte order is code point order; UTF-16 differs only between a character of U+E000 to U+FFFF
    // (lead byte 0xEE or 0xEF) and one above U+FFFF (lead byte 0xF0 and up), whose surrogates sort lower.
    if (x >= 0xEE && y >= 0xEE && (x >= 0xF0) != (y >= 0xF0)) return x >= 0xF0 ? -1 : 1;
    return x < y ? -1 : 1;
}

int defaultKeyComparator(const Key &a, const Key &b) {
    if (a.isInt()) {
        if (b.isInt()) {
            const int64_t x = a.intValue();
            const int64_t y = b.intValue();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return -1;
    }
    if (!b.isString()) return 1;
    return compareUtf8AsUtf16(a.utf8(), b.utf8());
}

} // namespace kevra
