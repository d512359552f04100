#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "components/common/theme.h"

class QNetworkAccessManager;
class QNetworkReply;
class QPainter;

namespace tillora {

// Pictures of products and categories fetched from their image addresses: one request per address,
// the answers kept on disk (the user's cache folder) and, decoded, in memory for the run. Only http
// and https addresses are fetched; file:, qrc: and every other scheme fail at once, so a stored
// address can never make the till read a local file. Views ask on every paint; the first ask
// starts the request, finished() tells them to repaint, and tick() turns their spinners.
class NetworkImage : public QObject {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    struct Options {
        QString cacheDirectory;      // empty: "images" in the user's cache folder
        qint64 maxBytes = 5 * 1024 * 1024;
        int timeoutMs = 15000;       // for the whole transfer
        std::optional<QSslConfiguration> ssl; // tests trust their own server
        int memoryCacheBytes = 64 * 1024 * 1024;
    };

    explicit NetworkImage(Options options, QObject *parent = nullptr);
    ~NetworkImage() override;

    // The control every view shares; replaced by configureShared (tests point it at their server).
    static NetworkImage &shared();
    static void configureShared(Options options);

    // Starts the request the first time an address is asked for.
    State state(const QString &url);
    // The decoded picture of a loaded address; a null pixmap otherwise.
    QPixmap pixmap(const QString &url) const;
    // The angle of the loading spinners, in degrees.
    int spinnerAngle() const { return angle_; }

    static bool isFetchable(const QString &url);

signals:
    void finished(const QString &url);
    // While any request is running, about twelve times a second.
    void tick();

private:
    void fetch(const QString &url);
    void done(QNetworkReply *reply, const QString &url);
    QImage decoded(const QByteArray &body) const;

    Options options_;
    QNetworkAccessManager *network_;
    QHash<QString, State> states_;
    QHash<QString, QPixmap> pixmaps_;
    qint64 memoryBytes_ = 0;
    QSet<QString> running_;
    QTimer spinner_;
    int angle_ = 0;
};

// How a view draws an address: the picture cropped to fill the rectangle; while loading a spinner
// (or the loading icon when one is given); on failure the failed icon; with no address the
// missing icon, or our placeholder picture when none is given.
struct NetworkImageLook {
    QIcon missing = {}; // null: the placeholder picture
    QIcon loading = {}; // null: a spinner
    QIcon failed = {};  // null: the grey picture icon
    int iconSize = 40;
    QColor spinnerColor = theme::pictureIdle();
};

void paintNetworkImage(QPainter &painter, const QRect &rect, const QString &url, const NetworkImageLook &look = {});

// The grey picture icon shown when a picture cannot be loaded.
QIcon pictureIcon(const QColor &color = theme::pictureIdle());
// Our own placeholder picture (a framed landscape on a soft ground) at that size.
QPixmap placeholderPicture(const QSize &size, qreal devicePixelRatio = 1.0);

} // namespace tillora
