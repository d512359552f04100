#include "components/common/network_image.h"

#include <QCache>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QUrl>

#include "components/common/icons.h"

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

void NetworkImage::clearMemory() {
    pixmaps_.clear();
    memoryBytes_ = 0;
    for (auto it = states_.begin(); it != states_.end();)
        it = (*it == State::loading) ? std::next(it) : states_.erase(it);
}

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

void NetworkImage::done(QNetworkReply *reply, const QString &url) {
    reply->deleteLater();
    running_.remove(url);
    if (running_.isEmpty()) spinner_.stop();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->read(options_.maxBytes + 1);
        if (body.size() <= options_.maxBytes) {
            QBuffer buffer;
            buffer.setData(body);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            if (size.isValid() && std::max(size.width(), size.height()) > kLargestSide)
                reader.setScaledSize(size.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio));
            image = reader.read();
        }
    } else {
        qDebug().noquote() << "Image not loaded: " + url + ": " + reply->errorString();
    }
    if (image.isNull()) {
        states_.insert(url, State::failed);
    } else {
        const QPixmap picture = QPixmap::fromImage(std::move(image));
        const qint64 bytes = qint64(picture.width()) * picture.height() * 4;
        // Over the memory budget the oldest pictures are dropped; the disk cache still has them.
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

// ---- drawing ----

QIcon pictureIcon(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='4' width='18' height='16' rx='2'/>"
                                          "<circle cx='9' cy='10' r='2'/><path d='M21 17l-5-5-9 8'/>"),
                           color, 1.7);
}

QPixmap placeholderPicture(const QSize &size, qreal devicePixelRatio) {
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    QLinearGradient ground(r.topLeft(), r.bottomLeft());
    ground.setColorAt(0, QColor(0xEE, 0xF3, 0xF0));
    ground.setColorAt(1, QColor(0xDD, 0xE7, 0xE1));
    p.fillRect(r, ground);
    // A sun and two hills, in the brand's greens, as a picture still to come.
    const qreal s = std::min(r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xC4, 0x5A, 200));
    p.drawEllipse(QPointF(r.center().x() + s * 0.18, r.center().y() - s * 0.14), s * 0.09, s * 0.09);
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.center().x() - s * 0.12, r.center().y() - s * 0.02);
    back.lineTo(r.center().x() + s * 0.22, r.center().y() + s * 0.22);
    back.lineTo(r.right(), r.center().y() + s * 0.06);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.setBrush(QColor(0x9C, 0xC3, 0xAE));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(r.left(), r.center().y() + s * 0.2);
    front.quadTo(r.center().x(), r.center().y() + s * 0.05, r.right(), r.bottom() - s * 0.06);
    front.lineTo(r.right(), r.bottom());
    front.lineTo(r.left(), r.bottom());
    front.closeSubpath();
    p.setBrush(QColor(0x5E, 0x9E, 0x7E));
    p.drawPath(front);
    return picture;
}

namespace {

// Pictures at the size they were last drawn, so a repaint does not scale again.
QPixmap fitted(const QString &url, const QPixmap &picture, const QSize &size, qreal dpr) {
    static QCache<QString, QPixmap> scaled(16 * 1024 * 1024);
    const QString key = url + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('x') + QString::number(dpr);
    if (QPixmap *hit = scaled.object(key); hit && hit->cacheKey() != 0) return *hit;
    const QSize pixels = size * dpr;
    const QSize cover = picture.size().scaled(pixels, Qt::KeepAspectRatioByExpanding);
    QPixmap out = picture.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .copy((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2,
                            pixels.width(), pixels.height());
    out.setDevicePixelRatio(dpr);
    scaled.insert(key, new QPixmap(out), std::max(1, int(out.width() * out.height() * 4)));
    return out;
}

void paintSpinner(QPainter &painter, const QRect &rect, int size, const QColor &color, int angle) {
    const int d = std::max(8, std::min(size / 2, 24));
    const QRectF arc(rect.center().x() - d / 2.0 + 0.5, rect.center().y() - d / 2.0 + 0.5, d, d);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(arc, -angle * 16, 270 * 16);
    painter.restore();
}

} // namespace

void paintNetworkImage(QPainter &painter, const QRect &rect, const QString &url, const NetworkImageLook &look) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect iconRect(rect.center().x() - look.iconSize / 2 + 1, rect.center().y() - look.iconSize / 2 + 1,
                         look.iconSize, look.iconSize);
    if (url.isEmpty()) {
        if (look.missing.isNull())
            painter.drawPixmap(rect, placeholderPicture(rect.size(), dpr));
        else
            look.missing.paint(&painter, iconRect);
        return;
    }
    NetworkImage &images = NetworkImage::shared();
    switch (images.state(url)) {
    case NetworkImage::State::loaded:
        painter.drawPixmap(rect.topLeft(), fitted(url, images.pixmap(url), rect.size(), dpr));
        return;
    case NetworkImage::State::loading:
        if (look.loading.isNull())
            paintSpinner(painter, rect, look.iconSize, look.spinnerColor, images.spinnerAngle());
        else
            look.loading.paint(&painter, iconRect);
        return;
    case NetworkImage::State::failed:
        (look.failed.isNull() ? pictureIcon() : look.failed).paint(&painter, iconRect);
        return;
    }
}

// ---- NetworkImageView ----

NetworkImageView::NetworkImageView(QWidget *parent) : QWidget(parent) {
    connect(&NetworkImage::shared(), &NetworkImage::finished, this, [this](const QString &url) {
        if (url == url_) update();
    });
    connect(&NetworkImage::shared(), &NetworkImage::tick, this, [this] {
        if (!url_.isEmpty() && state() == NetworkImage::State::loading) update();
    });
}

void NetworkImageView::setUrl(const QString &url) {
    url_ = url;
    update();
}

void NetworkImageView::setLook(const NetworkImageLook &look) {
    look_ = look;
    update();
}

void NetworkImageView::setCornerRadius(int radius) {
    radius_ = radius;
    update();
}

NetworkImage::State NetworkImageView::state() const { return NetworkImage::shared().state(url_); }

void NetworkImageView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
    paintNetworkImage(painter, rect(), url_, look_);
}

} // namespace tillora
