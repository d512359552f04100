/*
 * Supplies the back-office addresses, API key and downloads folder, either from a process-wide
 * override slot or from compile-time build constants. It also checks whether an address is an
 * absolute https URL with a host.
 */
#include "services/back_office_config.h"

#include <QStandardPaths>
#include <QUrl>

#include "services/back_office_build_config.h"

namespace tillora {

namespace {
// A function-local static, so the slot is created on first use and shared by every caller in the
// process.
std::optional<BackOfficeConfig> &overrideSlot() {
    static std::optional<BackOfficeConfig> slot;
    return slot;
}
} // namespace

BackOfficeConfig BackOfficeConfig::fromBuild() {
    if (overrideSlot()) return *overrideSlot();
    BackOfficeConfig config;
    config.backOfficeUrl = QString::fromUtf8(buildconfig::backOfficeUrl);
    config.apiKey = QString::fromUtf8(buildconfig::backOfficeApiKey);
    config.fileHostUrl = QString::fromUtf8(buildconfig::fileHostUrl);
    config.downloadsFolder = defaultDownloadsFolder();
    return config;
}

void BackOfficeConfig::setOverride(std::optional<BackOfficeConfig> config) { overrideSlot() = std::move(config); }

QString BackOfficeConfig::defaultDownloadsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/downloads");
}

bool isHttpsAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

} // namespace tillora
