#include "services/download_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "kevra/future.h"
#include "services/network_exchange.h"

namespace tillora {

namespace {

using MaybePath = std::optional<QString>;

QFuture<MaybePath> none() { return kevra::readyFuture<MaybePath>(std::nullopt); }

void downloadError(const QString &what) { qDebug().noquote() << QStringLiteral("Error downloading image: ") + what; }

} // namespace

bool isPlainFileName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

DownloadService::DownloadService(QString downloadsFolder, std::optional<QSslConfiguration> ssl)
    : folder_(std::move(downloadsFolder)), ssl_(std::move(ssl)) {}

DownloadService::DownloadService(const BackOfficeConfig &config) : DownloadService(config.downloadsFolder, config.ssl) {}

QFuture<MaybePath> DownloadService::downloadFile(const QString &address) const {
    const QUrl url(address);
    const QString name = url.fileName(QUrl::FullyDecoded);
    if (!isPlainFileName(name)) {
        downloadError(QStringLiteral("the address names no plain file"));
        return none();
    }
    if (!QDir().mkpath(folder_)) {
        downloadError(QStringLiteral("cannot create the downloads folder ") + folder_);
        return none();
    }
    const QString local = QDir(folder_).filePath(name);
    if (QFileInfo::exists(local)) return kevra::readyFuture<MaybePath>(local);
    if (!isHttpsAddress(address)) {
        downloadError(QStringLiteral("only https addresses are fetched"));
        return none();
    }

    return sendRequest(QNetworkRequest(url), "GET", {}, ssl_).then([local](const HttpExchange &exchange) -> MaybePath {
        if (!exchange.delivered) {
            downloadError(exchange.failure);
            return std::nullopt;
        }
        if (exchange.status != 200) {
            qDebug().noquote() << QStringLiteral("Failed to download image: %1").arg(exchange.status);
            return std::nullopt;
        }
        // Moved into place only once all of it is on disk, so no truncated file is ever kept.
        QSaveFile file(local);
        if (!file.open(QIODevice::WriteOnly) || file.write(exchange.body) != exchange.body.size() || !file.commit()) {
            downloadError(file.errorString());
            return std::nullopt;
        }
        return local;
    });
}

std::optional<QString> DownloadService::getDownloadedFile(const std::optional<QString> &name) const {
    if (!name || name->size() < 5) return std::nullopt;
    if (!isPlainFileName(*name)) {
        qDebug().noquote() << QStringLiteral("Error getting downloaded image: not a plain file name: ") + *name;
        return std::nullopt;
    }
    const QString path = QDir(folder_).filePath(*name);
    if (!QFileInfo(path).isFile()) {
        qDebug().noquote() << QStringLiteral("File not found: ") + path;
        return std::nullopt;
    }
    return path;
}

} // namespace tillora
