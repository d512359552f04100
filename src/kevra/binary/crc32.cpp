#include "kevra/binary/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KEVRA_CRC_CLMUL 1
#endif

namespace kevra {
namespace {

// Eight tables let the loop take eight bytes a step; the result is the same as one byte at a time.
struct Tables {
    std::array<std::array<uint32_t, 256>, 8> t{};
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Tables &tables() {
    static const Tables instance;
    return instance;
}

uint32_t byTable(uint32_t crc, const uint8_t *p, size_t length) {
    const auto &t = tables().t;
    while (length >= 8) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#ifdef KEVRA_CRC_CLMUL
// Folding with carry-less multiplication (the "fast CRC for generic polynomials" method): four
// 128-bit lanes take 64 bytes a step, are folded into one and reduced to 32 bits by a Barrett step.
// The constants are powers of x modulo the reflected polynomial, for the reflected bit order. Some
// ten times the table's speed: opening a box checks the CRC of every byte of its file.
#define KEVRA_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

KEVRA_CLMUL_TARGET inline __m128i load(const uint8_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }

// x times the two halves of k, folded onto the next 128 bits.
KEVRA_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// length is a multiple of 16, at least 64; crc and the result are the register, not inverted.
KEVRA_CLMUL_TARGET uint32_t byClmul(uint32_t crc, const uint8_t *p, size_t length) {
    const __m128i fold4 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);   // over 512 bits
    const __m128i fold1 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);   // over 128 bits
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163cd6124);             // 64 bits onto 32
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641); // mu, the polynomial
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    length -= 64;
    for (; length >= 64; p += 64, length -= 64) {
        x1 = fold(x1, fold4, load(p));
        x2 = fold(x2, fold4, load(p + 16));
        x3 = fold(x3, fold4, load(p + 32));
        x4 = fold(x4, fold4, load(p + 48));
    }
    x1 = fold(x1, fold1, x2);
    x1 = fold(x1, fold1, x3);
    x1 = fold(x1, fold1, x4);
    for (; length >= 16; p += 16, length -= 16) x1 = fold(x1, fold1, load(p));

    // 128 bits to 64, then the Barrett reduction to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold1, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool hasClmul() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

const uint32_t *Crc32::table() { return tables().t[0].data(); }

uint32_t Crc32::compute(const uint8_t *bytes, size_t offset, size_t length) {
    const uint8_t *p = bytes + offset;
    uint32_t crc = 0xFFFFFFFFu;
#ifdef KEVRA_CRC_CLMUL
    if (length >= 64 && hasClmul()) {
        const size_t folded = length & ~size_t(15);
        crc = byClmul(crc, p, folded);
        p += folded;
        length -= folded;
    }
#endif
    return byTable(crc, p, length) ^ 0xFFFFFFFFu;
}

} // namespace kevra
