#pragma once

#include <cstdint>
#include <cstring>

namespace kevra {

// Whether n bytes at a and at b are the same. Keys of records and frames are short (a field name,
// an id): words loaded from both ends of them, overlapping in the middle, compare them without the
// call and the length dispatch of memcmp.
inline bool sameBytes(const void *a, const void *b, size_t n) {
    const auto *x = static_cast<const unsigned char *>(a);
    const auto *y = static_cast<const unsigned char *>(b);
    auto word = [](const unsigned char *p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto half = [](const unsigned char *p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    if (n >= 4 && n < 8) return ((half(x) ^ half(y)) | (half(x + n - 4) ^ half(y + n - 4))) == 0;
    if (n >= 8 && n <= 16) return ((word(x) ^ word(y)) | (word(x + n - 8) ^ word(y + n - 8))) == 0;
    if (n > 16 && n <= 32)
        return ((word(x) ^ word(y)) | (word(x + 8) ^ word(y + 8)) | (word(x + n - 16) ^ word(y + n - 16)) |
                (word(x + n - 8) ^ word(y + n - 8))) == 0;
    return n == 0 || std::memcmp(a, b, n) == 0;
}

} // namespace kevra
