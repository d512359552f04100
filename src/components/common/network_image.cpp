#include "components/common/network_image.h"

#include <memory>

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QUrl>

#include "utils/outside_text.h"

namespace tillora {

namespace {

// Pictures are shown at most a few hundred pixels wide; larger ones are kept scaled down.
constexpr int kLargestSide = 512;

NetworkImage *&sharedSlot() {
    static NetworkImage *image = nullptr;
    return image;
}

QString defaultCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

} // namespace

NetworkImage::NetworkImage(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    auto *cache = new QNetworkDiskCache(network_);
    const QString dir = options_.cacheDirectory.isEmpty() ? defaultCacheDirectory() : options_.cacheDirectory;
    QDir().mkpath(dir);
    cache->setCacheDirectory(dir);
    cache->setMaximumCacheSize(256LL * 1024 * 1024);
    network_->setCache(cache);
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        emit tick();
    });
}

NetworkImage::~NetworkImage() {
    if (sharedSlot() == this) sharedSlot() = nullptr;
}

NetworkImage &NetworkImage::shared() {
    if (!sharedSlot()) sharedSlot() = new NetworkImage(Options{}, QCoreApplication::instance());
    return *sharedSlot();
}

void NetworkImage::configureShared(Options options) {
    delete sharedSlot();
    sharedSlot() = new NetworkImage(std::move(options), QCoreApplication::instance());
}

bool NetworkImage::isFetchable(const QString &url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) return false;
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

NetworkImage::State NetworkImage::state(const QString &url) {
    const auto it = states_.constFind(url);
    if (it != states_.constEnd()) {
        // A picture dropped from memory comes back from the disk cache.
        if (*it != State::loaded || pixmaps_.contains(url)) return *it;
    }
    if (!isFetchable(url)) {
        states_.insert(url, State::failed);
        return State::failed;
    }
    fetch(url);
    return State::loading;
}

QPixmap NetworkImage::pixmap(const QString &url) const { return pixmaps_.value(url); }

void NetworkImage::fetch(const QString &url) {
    states_.insert(url, State::loading);
    if (running_.contains(url)) return;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(options_.timeoutMs);
    if (options_.ssl) request.setSslConfiguration(*options_.ssl);
    QNetworkReply *reply = network_->get(request);
    running_.insert(url);
    if (!spinner_.isActive()) spinner_.start();
    const qint64 cap = options_.maxBytes;
    // A body over the cap is cut off as soon as it is announced or has arrived.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        if (received > cap || total > cap) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { done(reply, url); });
}

QImage NetworkImage::decoded(const QByteArray &body) const {
    if (body.size() > options_.maxBytes) return {};
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kLargestSide)
        reader.setScaledSize(size.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio));
    return reader.read();
}

void NetworkImage::done(QNetworkReply *reply, const QString &url) {
    reply->deleteLater();
    running_.remove(url);
    if (running_.isEmpty()) spinner_.stop();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        image = decoded(reply->read(options_.maxBytes + 1));
    } else {
        // Offline, or the host gone: the copy kept on disk is shown (the cache would first ask
        // the host again, as its entries carry no expiry).
        const std::unique_ptr<QIODevice> kept(network_->cache()->data(QUrl(url)));
        if (kept) image = decoded(kept->read(options_.maxBytes + 1));
        if (image.isNull()) qDebug().noquote() << "Image not loaded: " + escapedForDebug(url + ": " + reply->errorString());
    }
    if (image.isNull()) {
        states_.insert(url, State::failed);
    } else {
        const QPixmap picture = QPixmap::fromImage(std::move(image));
        const qint64 bytes = qint64(picture.width()) * picture.height() * 4;
        // Over the memory budget the pictures held are let go at once; the disk cache still has
        // them, and the next paint asks for them again.
        if (memoryBytes_ + bytes > options_.memoryCacheBytes) {
            pixmaps_.clear();
            memoryBytes_ = 0;
        }
        pixmaps_.insert(url, picture);
        memoryBytes_ += bytes;
        states_.insert(url, State::loaded);
    }
    emit finished(url);
}

} // namespace tillora
