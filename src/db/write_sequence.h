#pragma once

#include <utility>

#include "utils/future_failure.h"
#include "utils/future_flow.h"

namespace tillora {

using WriteStep = FutureStep;

// Runs a write operation that starts with reads: a read that fails gives a failed future, as the
// write itself would, instead of throwing at the caller.
template <typename F>
QFuture<void> guardedWrite(F &&operation) {
    return attempt(std::forward<F>(operation));
}

} // namespace tillora
