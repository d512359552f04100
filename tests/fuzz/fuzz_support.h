#pragma once

#include <cstddef>
#include <cstdint>

#include "kevra/binary/type_registry.h"
#include "kevra/value.h"

namespace kevra_fuzz {

// The registry the engine uses: the built-in adapters and nothing else.
const kevra::TypeRegistryImpl &builtInRegistry();

// Prints what went wrong and stops the run, so that the fuzzer keeps the input.
[[noreturn]] void fail(const char *what);

inline void check(bool ok, const char *what) {
    if (!ok) fail(what);
}

// Whether the value holds a NaN anywhere: such a value never compares equal to itself.
bool containsNaN(const kevra::Value &value);

// Rewrites the CRC of every frame whose length field fits the buffer, so that mutated bytes get past
// the integrity check and reach the key and value decoders.
void fixChecksums(uint8_t *data, size_t size);

} // namespace kevra_fuzz
