#pragma once

#include <QFuture>

#include "kevra/box/kevra_impl.h"

namespace tillora {

// Opens the thirteen boxes in their order, each open finished before the next, and assigns the
// module variables. Completes when all are open; fails with the first error.
QFuture<void> openAllBoxes(kevra::KevraImpl &engine);

} // namespace tillora
