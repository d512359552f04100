/*
 * Provides shared helpers for the kevra fuzz targets, along with the custom mutator that libFuzzer
 * calls. The mutator applies the stock mutation and then, for seven seeds in eight, repairs frame
 * checksums with fixChecksums so that mutated bytes reach the decoders.
 */
#include "fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kevra/binary/crc32.h"

namespace kevra_fuzz {

const kevra::TypeRegistryImpl &builtInRegistry() {
    // The registry is built once and never freed, so the returned reference stays valid for the
    // whole run.
    static const kevra::TypeRegistryImpl *registry = [] {
        auto *r = new kevra::TypeRegistryImpl;
        kevra::registerBuiltInAdapters(*r);
        return r;
    }();
    return *registry;
}

void fail(const char *what) {
    std::fprintf(stderr, "kevra fuzz check failed: %s\n", what);
    // Flushing before the trap keeps the message from being lost when the process stops.
    std::fflush(stderr);
    __builtin_trap();
}

bool containsNaN(const kevra::Value &value) {
    using K = kevra::Value::Kind;
    switch (value.kind()) {
    case K::Double: return std::isnan(value.toDouble());
    case K::DoubleList:
        for (double d : value.toDoubleList())
            if (std::isnan(d)) return true;
        return false;
    case K::List:
        for (const kevra::Value &e : value.toList())
            if (containsNaN(e)) return true;
        return false;
    case K::Map:
        // Map keys are checked as well as values.
        for (const auto &e : value.toMap())
            if (containsNaN(e.first) || containsNaN(e.second)) return true;
        return false;
    default: return false;
    }
}

void fixChecksums(uint8_t *data, size_t size) {
    size_t pos = 0;
    // Each frame starts with a 4-byte length that counts the whole frame, CRC included, and the
    // CRC covers the length - 4 bytes before it. A 12-byte frame at 0 gets the CRC of bytes 0 to 7
    // written to bytes 8 to 11, and the walk moves on to 12.
    while (size - pos >= 4) {
        uint32_t length;
        std::memcpy(&length, data + pos, 4);
        if (length < 8 || length > size - pos) return;
        const uint32_t crc = kevra::Crc32::compute(data, pos, length - 4);
        std::memcpy(data + pos + length - 4, &crc, 4);
        pos += length;
    }
}

} // namespace kevra_fuzz

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

// Nearly every random change breaks a frame's CRC, which would leave the decoders behind it untested.
// Most mutants get their checksums repaired; the rest stay torn, for the recovery path.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0) kevra_fuzz::fixChecksums(data, size);
    return size;
}
