#pragma once

#include <cstdint>

// The bytes of a box file, named once for the writer and the reader.
//
// A box file is frames back to back from byte 0, with no header; every number is little-endian.
// One frame:
//   u32   L       length of the whole frame, this field and the CRC included (at least 8)
//   key           KeyTag::Int then u32, or KeyTag::String then one byte n and n bytes of UTF-8
//   value         one TypeTag byte and its payload; absent in a deletion frame (the key ends at L - 4)
//   u32   CRC-32  of bytes 0 to L - 5: length, key and value
// Counts are u32. Integers travel as float64, so they are exact up to 2^53.
namespace kevra::wire {

enum class KeyTag : uint8_t {
    Int = 0x00,
    String = 0x01,
};

// Built-in value kinds. Ids 16 to 18 belong to the adapters of type_registry.h; others mean nothing.
enum class TypeTag : uint8_t {
    Null = 0,       // no payload
    Int = 1,        // float64
    Double = 2,     // float64
    Bool = 3,       // one byte, 0x01 or 0x00
    String = 4,     // u32 n, n bytes of UTF-8
    Bytes = 5,      // u32 n, n bytes
    IntList = 6,    // u32 n, n float64
    DoubleList = 7, // u32 n, n float64
    BoolList = 8,   // u32 n, n bytes
    StringList = 9, // u32 n, n times (u32 m, m bytes of UTF-8)
    List = 10,      // u32 n, n typed values
    Map = 11,       // u32 n, n times (typed key, typed value), in the map's order
    LinkList = 12,  // u32 n, one byte b, b bytes of box name, n frame keys; read, never written
};

constexpr uint8_t tag(KeyTag t) { return static_cast<uint8_t>(t); }
constexpr uint8_t tag(TypeTag t) { return static_cast<uint8_t>(t); }

// Type ids of the built-in adapters.
constexpr int kDateTimeWithoutTzTypeId = 16; // float64 milliseconds since the epoch, local time
constexpr int kBigIntTypeId = 17;            // one byte n, n ASCII characters of decimal text
constexpr int kDateTimeTypeId = 18;          // float64 milliseconds, then one byte: 0x01 for UTC

} // namespace kevra::wire
