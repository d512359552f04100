#include "services/download_service.h"

#include <filesystem>
#include <system_error>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>

#include "kevra/future.h"
#include "services/network_exchange.h"
#include "utils/outside_text.h"

namespace tillora {

namespace {

using MaybePath = std::optional<QString>;

QFuture<MaybePath> none() { return kevra::readyFuture<MaybePath>(std::nullopt); }

void downloadError(const QString &what) { qDebug().noquote() << QStringLiteral("Error downloading image: ") + escapedForDebug(what); }

// Writes bytes to a new file in the folder and renames it onto path once all of it is on disk, so no
// truncated file is ever kept. The rename replaces a link at path itself and never writes through it.
// The reason when it fails.
std::optional<QString> writeInPlace(const QString &folder, const QString &path, const QByteArray &bytes) {
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".download-XXXXXX")));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return file.errorString();
    file.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (error) return QString::fromStdString(error.message());
    file.setAutoRemove(false); // it is the downloaded file now
    return std::nullopt;
}

} // namespace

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
    // A link is not a downloaded file: it is fetched afresh and the link itself replaced.
    const QFileInfo present(local);
    if (present.exists() && !present.isSymLink()) return kevra::readyFuture<MaybePath>(local);
    if (!isHttpsAddress(address)) {
        downloadError(QStringLiteral("only https addresses are fetched"));
        return none();
    }

    return sendRequest(QNetworkRequest(url), "GET", {}, ssl_, kMaxDownloadBytes)
        .then([folder = folder_, local](const HttpExchange &exchange) -> MaybePath {
            if (!exchange.delivered) {
                downloadError(exchange.failure);
                return std::nullopt;
            }
            if (exchange.status != 200) {
                qDebug().noquote() << QStringLiteral("Failed to download image: %1").arg(exchange.status);
                return std::nullopt;
            }
            if (const std::optional<QString> failure = writeInPlace(folder, local, exchange.body)) {
                downloadError(*failure);
                return std::nullopt;
            }
            return local;
        });
}

std::optional<QString> DownloadService::getDownloadedFile(const std::optional<QString> &name) const {
    if (!name || name->size() < 5) return std::nullopt;
    if (!isPlainFileName(*name)) {
        qDebug().noquote() << QStringLiteral("Error getting downloaded image: not a plain file name: ") + escapedForDebug(*name);
        return std::nullopt;
    }
    const QString path = QDir(folder_).filePath(*name);
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink()) {
        qDebug().noquote() << QStringLiteral("File not found: ") + escapedForDebug(path);
        return std::nullopt;
    }
    return path;
}

} // namespace tillora
