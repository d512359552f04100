/*
 * Keeps one shared cache of downloaded pictures, keyed by their address text, and paints them into
 * tiles. Callers ask state() on each paint. The first ask records "loading" and starts a GET, and
 * later asks read back whatever was recorded. The reply handler stores the pixmap or a failure and
 * emits finished(). paintNetImage draws the loaded picture, or otherwise the icon that matches the
 * state.
 */
#include "components/billing_layouts/cafeteria/net_image_cache.h"

#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QUrl>

namespace tillora {

NetImageCache &NetImageCache::instance() {
    static NetImageCache *cache = new NetImageCache; // lives for the run, like the pictures
    return *cache;
}

NetImageCache::NetImageCache() = default;

QNetworkAccessManager *NetImageCache::network() {
    // Created on first use and parented to the cache, so it lives as long as the cache.
    if (!network_) network_ = new QNetworkAccessManager(this);
    return network_;
}

NetImageCache::State NetImageCache::state(const QString &url) {
    auto it = states_.constFind(url);
    if (it != states_.constEnd()) return *it;
    const QUrl address(url);
    // The failure is recorded, so a bad address is judged once and never requested.
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        states_.insert(url, State::failed);
        return State::failed;
    }
    states_.insert(url, State::loading);
    // Recording "loading" before the request means later paints return early instead of starting a
    // second download of the same address.
    QNetworkReply *reply = network()->get(QNetworkRequest(address));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        QPixmap picture;
        if (reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll())) {
            pixmaps_.insert(url, picture);
            states_.insert(url, State::loaded);
        } else {
            // A failed download stays failed for the run; later asks return the stored state and
            // do not retry.
            states_.insert(url, State::failed);
        }
        emit finished(url);
    });
    return State::loading;
}

void paintNetImage(QPainter &painter, const QRect &rect, const QString &url, const ImageIcons &icons, int iconSize) {
    const QIcon *fallback = &icons.missing;
    if (!url.isEmpty()) {
        NetImageCache &cache = NetImageCache::instance();
        switch (cache.state(url)) {
        case NetImageCache::State::loaded: {
            const QPixmap picture = cache.pixmap(url);
            // Example: a 400x200 picture in a 100x100 rect scales to 200x100, and the source
            // starts at (50,0), so the middle 100x100 is drawn.
            const QSize scaled = picture.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
            const QRect source(QPoint((scaled.width() - rect.width()) / 2, (scaled.height() - rect.height()) / 2),
                               rect.size());
            const QPixmap fitted = picture.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap(rect, fitted, source);
            return;
        }
        case NetImageCache::State::loading: fallback = &icons.loading; break;
        case NetImageCache::State::failed: fallback = &icons.failed; break;
        }
    }
    // The fallback icon is centred on rect, then shifted one pixel right and down.
    const QRect iconRect(rect.center().x() - iconSize / 2 + 1, rect.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    fallback->paint(&painter, iconRect);
}

} // namespace tillora
