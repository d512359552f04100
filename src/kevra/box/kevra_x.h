#pragma once

#include <QFuture>

#include "kevra/box/kevra_impl.h"

namespace kevra {

// Makes the user's documents folder the home of every box opened from now on.
class KevraX {
public:
    static QFuture<void> initInDocuments(KevraImpl &engine = Kevra());
};

} // namespace kevra
