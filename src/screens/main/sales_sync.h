#pragma once

#include <QFuture>

namespace tillora {

// "Sync" in the navigation: one upload of the current business day's figures to the back office
// of BackOfficeConfig::fromBuild(). Shows "Synced successfully" when the back office confirms,
// "Sync failed: " and the reason when the upload went out and no reply came back, and nothing
// otherwise (a refusal, nothing to send; those go to the debug output). Every call starts one
// upload; the result tells whether it was confirmed.
QFuture<bool> runSalesSync();

} // namespace tillora
