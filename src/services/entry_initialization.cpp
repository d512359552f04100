/*
 * Fetches the store logo once through DownloadService, then renders the receipt sections into
 * their cache, and lets the receipts look the logo up again later. downloadLogo checks the stored
 * logo name and the file-host address before anything is fetched. onEntryInitialization chains the
 * logo download and the rendering on the application object and completes its own future on every
 * path, failing or not. installReceiptLogoLocator hands the receipts a lookup that builds a
 * DownloadService from the build's config for each call.
 */
#include "services/entry_initialization.h"

#include <memory>

#include <QCoreApplication>
#include <QDebug>
#include <QUrl>

#include "configs/main_db.h"
#include "kevra/future.h"
#include "receipts/receipt_sections.h"
#include "utils/outside_text.h"

namespace tillora {

QFuture<std::optional<QString>> downloadLogo(const DownloadService &downloads, const QString &fileHostUrl) {
    using MaybePath = std::optional<QString>;
    std::optional<QString> name;
    try {
        // A throwing read of the stored name counts as no logo: it is logged and the future
        // completes empty.
        name = MainDB::storeLogo();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error downloading image: ") + QString::fromUtf8(e.what());
        return kevra::readyFuture<MaybePath>(std::nullopt);
    }
    // A name of exactly 5 characters is looked up by the receipts but never fetched.
    if (!name || name->size() <= 5) return kevra::readyFuture<MaybePath>(std::nullopt);
    // The stored name becomes a path in the downloads folder: nothing that could leave it.
    if (!isPlainFileName(*name)) {
        qDebug().noquote() << QStringLiteral("Error downloading image: the logo name is not a plain file name: ") +
                                  escapedForDebug(*name);
        return kevra::readyFuture<MaybePath>(std::nullopt);
    }
    if (!isHttpsAddress(fileHostUrl)) {
        qDebug().noquote() << QStringLiteral("Error downloading image: the file-host address is not an https address");
        return kevra::readyFuture<MaybePath>(std::nullopt);
    }
    // A trailing slash is dropped so that a base ending in "/" gives base/name, not base//name.
    QString base = fileHostUrl;
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // The name is percent-encoded so that characters such as a space or '#' stay inside the path
    // segment. downloadFile decodes the file name again, so the cached file carries the stored
    // name, which is what getDownloadedFile looks for.
    return downloads.downloadFile(base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(*name)));
}

QFuture<void> onEntryInitialization(const BackOfficeConfig &config) {
    // Every path below ends in finish(), so the returned future always succeeds.
    kevra::Completion<void> done;
    auto finish = [done] { done.succeed(); };
    QObject *context = QCoreApplication::instance();
    // The DownloadService is a temporary. This is fine because downloadFile's continuation
    // captures the folder by value. The path it yields is ignored here, and the continuation runs
    // on the application object's thread.
    downloadLogo(DownloadService(config), config.fileHostUrl).then(context, [context, finish](const std::optional<QString> &) {
        QFuture<void> cached;
        try {
            // cachePrintItems can fail in two ways, by throwing at once or by a failed future.
            // Each is logged and then finishes.
            cached = cachePrintItems();
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Could not render the receipt sections: ") + QString::fromUtf8(e.what());
            return finish();
        }
        // The first onFailed takes std::exception failures; the second takes any other kind.
        cached.then(context, finish).onFailed(context, [finish](const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Could not render the receipt sections: ") + QString::fromUtf8(e.what());
            finish();
        }).onFailed(context, [finish] {
            qDebug() << "Could not render the receipt sections";
            finish();
        });
    });
    return done.future();
}

QFuture<void> onEntryInitialization() { return onEntryInitialization(BackOfficeConfig::fromBuild()); }

void installReceiptLogoLocator() {
    // Each lookup builds a fresh service, so the length, plain-name and not-a-link checks of
    // getDownloadedFile apply every time.
    setLogoFileLocator([](const QString &logoName) {
        return DownloadService(BackOfficeConfig::fromBuild()).getDownloadedFile(logoName);
    });
}

} // namespace tillora
