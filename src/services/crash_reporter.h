#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

namespace tillora {

// Writes a report when the program dies of a fatal signal or std::terminate, and posts the reports
// left by earlier runs when the build names an endpoint. A report holds the time, the build version,
// the signal or exception type and a stack trace; never a setting, a PIN or a key.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString reportsFolder;
        QString buildVersion;
        QUrl endpoint;     // an https address; empty or any other kind: reports stay on disk
        QString clientKey; // sent as a request header, never written into a report
        // TLS settings of the upload; none uses the system's defaults (tests trust a local server).
        std::optional<QSslConfiguration> ssl = std::nullopt;
    };

    // The build's endpoint, key and version, and "<application-support>/crash-reports".
    static Options buildOptions();

    explicit CrashReporter(Options options, QObject *parent = nullptr);
    ~CrashReporter() override;

    // Creates the reports folder and installs the handlers for this process. Throws std::runtime_error
    // when the folder cannot be made.
    void install();

    // Report files waiting to be sent, oldest first.
    QStringList pendingReports() const;
    // Posts every pending report, one request each, to an https endpoint only and following no
    // redirect; a report answered with a 2xx status is deleted, any other outcome keeps it for the
    // next start. Completes with the number delivered.
    QFuture<int> sendPending();

    const Options &options() const { return options_; }

    static constexpr const char *reportSuffix = ".crash";
    static constexpr const char *clientKeyHeader = "X-Tillora-Client-Key";

private:
    Options options_;
    QNetworkAccessManager *network_ = nullptr;
};

} // namespace tillora
