#pragma once

#include <cstdint>

namespace tillora::xlsx {

// Caps on what a workbook may make us hold: the file itself, each part unpacked and all the parts
// read together. A real product list of 100,000 rows is a few megabytes. Reading holds the file,
// one part and what was decoded (kMaxHeldBytes) at once: at most about 256 MB in all.
inline constexpr int64_t kMaxFileBytes = 64LL * 1024 * 1024;
inline constexpr int64_t kMaxPartBytes = 64LL * 1024 * 1024;
inline constexpr int64_t kMaxUnpackedBytes = 200LL * 1024 * 1024;
// The decoded workbook: cells, their texts and the shared strings, in bytes. Past it a file is
// "too large", whatever its cell count.
inline constexpr int64_t kMaxHeldBytes = 96LL * 1024 * 1024;
// A part the scanner does not take is read by QXmlStreamReader, which holds it as UTF-16 and its
// texts again: only parts up to this size go that way.
inline constexpr int64_t kMaxParsedPartBytes = 16LL * 1024 * 1024;
// Sheet entries of a workbook: a real one has a handful.
inline constexpr int kMaxSheets = 4096;
// Cells present in all sheets together, and entries of the shared-string table: memory follows
// these, at a few dozen bytes each beyond their texts.
inline constexpr int64_t kMaxCells = 5'000'000;

// The last columns and rows a sheet may have; a reference beyond them is damage, not data.
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxRows = 1048576;

} // namespace tillora::xlsx
