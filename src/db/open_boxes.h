#pragma once

#include <QFuture>

#include "kevra/engine.h"

namespace tillora {

// Opens the thirteen boxes and the intents box in their order, each open finished before the next,
// assigns the module variables, then finishes the operations left unfinished (OperationLog).
// Completes when all are open; fails with the first error of an open.
QFuture<void> openAllBoxes(kevra::Engine &engine);

} // namespace tillora
