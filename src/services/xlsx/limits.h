#pragma once

#include <cstdint>

namespace tillora::xlsx {

// Caps on what a workbook may make us hold: the file itself and every unpacked entry.
inline constexpr int64_t kMaxFileBytes = 100LL * 1024 * 1024;
inline constexpr int64_t kMaxEntryBytes = 100LL * 1024 * 1024;

// The last columns and rows a sheet may have; a reference beyond them is damage, not data.
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxRows = 1048576;

} // namespace tillora::xlsx
