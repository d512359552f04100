#pragma once

#include "db/dbs.h"
#include "kevra/future.h"

namespace tillora::bench {

// Every box closed and its handle forgotten: the next openAllBoxes reads them from their files, as
// a start of the program does, and not from the writes a bench filled them with.
inline void closeAllBoxes() {
    for (const BoxSlot &slot : boxSlots()) kevra::await(slot.variable->get().close());
    DB::resetForTesting();
}

} // namespace tillora::bench
