#pragma once

#include <cstddef>
#include <cstdint>

namespace kevra {

// CRC-32 of IEEE 802.3: reflected polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF.
class Crc32 {
public:
    static uint32_t compute(const uint8_t *bytes, size_t offset, size_t length);
    // The 256-entry table; entry 1 is 0x77073096.
    static const uint32_t *table();
};

} // namespace kevra
