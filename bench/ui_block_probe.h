#pragma once

// The probe lives beside the program's start-up, which reports the same figure for its first start.
#include "app/ui_block_probe.h"

namespace tillora::bench {
using tillora::UiBlockProbe;
} // namespace tillora::bench
