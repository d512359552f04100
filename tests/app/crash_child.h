#pragma once

namespace tillora::test {

inline constexpr const char *kCrashChildFlag = "--crash-child";
// Secrets the child holds while it dies; no report may contain them.
inline constexpr const char *kChildClientKey = "client-key-7f3a9c";
inline constexpr const char *kChildPin = "PIN-4821";

// Installs the crash reporter writing into folder and dies the way mode says ("segv", "abort",
// "fpe", "terminate"). Returns only for an unknown mode.
int runCrashChild(const char *mode, const char *folder);

} // namespace tillora::test
