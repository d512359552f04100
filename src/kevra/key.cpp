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

namespace {

// Decodes the code point starting at s[i]; the bytes are valid UTF-8.
uint32_t codePointAt(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (c < 0x80) return c;
    if (c < 0xE0) return ((c & 0x1Fu) << 6) | cont(1);
    if (c < 0xF0) return ((c & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
    return ((c & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// The first UTF-16 code unit of a code point decides its place among code units.
uint32_t firstUnit(uint32_t cp) { return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp; }

} // namespace

int compareUtf8AsUtf16(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    // Back up to the start of the character in which the strings first differ.
    size_t start = i;
    while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) --start;
    const uint32_t ca = codePointAt(a, start);
    const uint32_t cb = codePointAt(b, start);
    const uint32_t ua = firstUnit(ca);
    const uint32_t ub = firstUnit(cb);
    if (ua != ub) return ua < ub ? -1 : 1;
    // Same lead surrogate: the trail units follow code point order.
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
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
