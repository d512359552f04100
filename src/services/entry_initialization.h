#pragma once

#include <optional>

#include <QFuture>
#include <QString>

#include "services/back_office_config.h"
#include "services/download_service.h"

namespace tillora {

// Fetches the store logo (main-box key "branchLogo") from fileHostUrl + "/" + the percent-encoded
// name once, when the name is longer than 5 characters and a plain file name; the local path, or
// none when nothing was fetched or kept. Never fails.
QFuture<std::optional<QString>> downloadLogo(const DownloadService &downloads, const QString &fileHostUrl);

// The logo first, then the receipt sections that show it are rendered into the receipt image
// cache. Never fails: what goes wrong is written to the debug output. Started without waiting by
// the first builds of the sign-in screen and of the navigation.
QFuture<void> onEntryInitialization(const BackOfficeConfig &config);
// With BackOfficeConfig::fromBuild().
QFuture<void> onEntryInitialization();

// Lets the receipts find the downloaded logo in the downloads folder of BackOfficeConfig::fromBuild().
// Called once at start-up.
void installReceiptLogoLocator();

} // namespace tillora
