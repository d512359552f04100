#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>

class QNetworkAccessManager;
class QPainter;

namespace tillora {

// Pictures of products and categories fetched from their image addresses, kept for the run. Tiles
// ask on every paint; the first ask starts the download and finished() tells them to repaint.
class NetImageCache : public QObject {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    static NetImageCache &instance();

    // Starts a download the first time an address is asked for. An address that is not http(s) fails.
    State state(const QString &url);
    QPixmap pixmap(const QString &url) const { return pixmaps_.value(url); }

signals:
    void finished(const QString &url);

private:
    NetImageCache();
    QNetworkAccessManager *network();

    QNetworkAccessManager *network_ = nullptr;
    QHash<QString, State> states_;
    QHash<QString, QPixmap> pixmaps_;
};

// Draws the picture of an address cropped to fill the rectangle; the fallback icon (centred, at
// iconSize) when there is no address, while loading (loadingIcon) or on failure (failedIcon).
struct ImageIcons {
    QIcon missing;
    QIcon loading;
    QIcon failed;
};
void paintNetImage(QPainter &painter, const QRect &rect, const QString &url, const ImageIcons &icons, int iconSize);

} // namespace tillora
