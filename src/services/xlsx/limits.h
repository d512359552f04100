#pragma once

#include <cstdint>

namespace tillora::xlsx {

// Caps on what a workbook may make us hold: the file itself, each part unpacked and all the parts
// read together. A real product list of 100,000 rows is a few megabytes.
inline constexpr int64_t kMaxFileBytes = 100LL * 1024 * 1024;
inline constexpr int64_t kMaxPartBytes = 100LL * 1024 * 1024;
inline constexpr int64_t kMaxUnpackedBytes = 200LL * 1024 * 1024;
// Cells present in all sheets together, and entries of the shared-string table: memory follows
// these, at a few dozen bytes each beyond their texts.
inline constexpr int64_t kMaxCells = 5'000'000;

// The last columns and rows a sheet may have; a reference beyond them is damage, not data.
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxRows = 1048576;

} // namespace tillora::xlsx
