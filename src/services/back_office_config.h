#pragma once

#include <optional>

#include <QSslConfiguration>
#include <QString>

namespace tillora {

// Where the back-office client and the logo download go. The app takes it from the build's cache
// variables; tests point it at a local server. None of it is ever written to the debug output.
struct BackOfficeConfig {
    QString backOfficeUrl;   // https base address of the back-office API, ending in "/v1"
    QString apiKey;          // sent as "x-api-key" with every back-office request
    QString fileHostUrl;     // https base address the logo is fetched from
    QString downloadsFolder; // where downloaded files are kept
    // TLS settings of the requests; none uses the system's defaults (and its trusted authorities).
    std::optional<QSslConfiguration> ssl;

    // The override when one is set, otherwise the build's values with the downloads folder of
    // the application-support folder.
    static BackOfficeConfig fromBuild();
    // Replaces what fromBuild gives until cleared with none (tests use a local server).
    static void setOverride(std::optional<BackOfficeConfig> config);

    // The folder "downloads" in the platform's application-support folder.
    static QString defaultDownloadsFolder();
};

// Whether address is an absolute https address with a host.
bool isHttpsAddress(const QString &address);

} // namespace tillora
