/*
 * Points the engine's home at the writable documents folder, or returns a failed future when no
 * QCoreApplication exists yet.
 */
#include "kevra/box/kevra_x.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "kevra/error.h"
#include "kevra/future.h"

namespace kevra {

QFuture<void> KevraX::initInDocuments(KevraImpl &engine) {
    if (!QCoreApplication::instance())
        return failedFuture<void>(KevraError(QStringLiteral("The application must be created before the store.")));
    engine.init(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return readyFuture();
}

} // namespace kevra
