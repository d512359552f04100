#pragma once

#include <optional>

#include <QFuture>
#include <QSslConfiguration>
#include <QString>

#include "services/back_office_config.h"

namespace tillora {

// A small file cache: a file is downloaded once into the downloads folder, under the last segment
// of its address's path, and then always served from disk (whatever its content). A download is
// written to a temporary file and moved into place only when it is complete; a symbolic link in the
// folder is never written through nor served. A download larger than kMaxDownloadBytes is refused.
inline constexpr qint64 kMaxDownloadBytes = 5 * 1024 * 1024;

class DownloadService {
public:
    explicit DownloadService(QString downloadsFolder, std::optional<QSslConfiguration> ssl = std::nullopt);
    explicit DownloadService(const BackOfficeConfig &config);

    const QString &folder() const { return folder_; }

    // The local path of the file at address (https only), fetched when it is not there yet; none
    // after a failure, which goes to the debug output.
    QFuture<std::optional<QString>> downloadFile(const QString &address) const;
    // The downloaded file of that name, or none: for no name, one shorter than 5 characters, one
    // that is not a plain file name, or a file that is not there.
    std::optional<QString> getDownloadedFile(const std::optional<QString> &name) const;

private:
    QString folder_;
    std::optional<QSslConfiguration> ssl_;
};

} // namespace tillora
