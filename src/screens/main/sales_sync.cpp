#include "screens/main/sales_sync.h"

#include <QCoreApplication>

#include "components/common/messages.h"
#include "services/back_office_config.h"
#include "services/sync_service.h"

namespace tillora {

QFuture<bool> runSalesSync() {
    const SyncService sync{TilloraHttpService(BackOfficeConfig::fromBuild())};
    // The application as context: the message is shown even when the screen has gone meanwhile.
    return sync.syncSalesData().then(QCoreApplication::instance(), [](const SyncOutcome &outcome) {
        if (outcome.confirmed) showSuccess(QStringLiteral("Synced successfully"));
        else if (!outcome.failure.isEmpty()) showFailure(QStringLiteral("Sync failed"), outcome.failure);
        return outcome.confirmed;
    });
}

} // namespace tillora
