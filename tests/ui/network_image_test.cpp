/*
 * Checks the shared NetworkImage loader and paintNetworkImage against a local HTTPS test server.
 * Each test configures the shared loader with a temporary disk cache, a 2048-byte limit, a
 * 3-second timeout and the server's client SSL settings. It then asks for addresses whose state
 * moves from loading to loaded or failed, and compares painted 60×60 tiles with expected pixels or
 * icons. The server's handler serves a red PNG, an oversized body, plain text, or a 404 for any
 * other path. TearDown resets the shared configuration after every test.
 */
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QFile>
#include <gtest/gtest.h>

#include "components/common/network_image.h"
#include "support/https_test_server.h"

namespace tillora {
namespace {

using test::CannedReply;
using test::HttpsTestServer;
using test::spinUntil;

// Encodes a solid-colour PNG in memory; the default of 40×30 differs from the 60×60 tile, so the
// painter must scale and crop to cover it.
QByteArray png(const QColor &color, const QSize &size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Paints onto white, so any pixel the painter leaves untouched stays white.
QImage painted(const QString &url, const NetworkImageLook &look = {}) {
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintNetworkImage(painter, image.rect(), url, look);
    return image;
}

class NetworkImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cache.isValid());
        ASSERT_TRUE(server->start()) << server->error().toStdString();
        server->setHandler([](const test::RecordedRequest &request) {
            if (request.path == "/red.png") return CannedReply{200, png(Qt::red), "image/png"};
            // Its 4096 bytes are twice the maxBytes configured below, and the content is not a
            // picture either.
            if (request.path == "/big.png") return CannedReply{200, QByteArray(4096, 'x'), "image/png"};
            if (request.path == "/text") return CannedReply{200, "not a picture", "text/plain"};
            return CannedReply{404, "", "text/plain"};
        });
        configure();
    }
    void TearDown() override { NetworkImage::configureShared({}); }

    // A fresh control (nothing in memory) over the same disk cache.
    void configure() {
        // Once the server has been reset, this reuses the SSL settings saved from an earlier call,
        // so the loader keeps trusting the same certificate when it reads the cache.
        NetworkImage::configureShared({.cacheDirectory = cache.path(),
                                       .maxBytes = 2048,
                                       .timeoutMs = 3000,
                                       .ssl = server ? std::optional(server->clientSsl()) : ssl});
        if (server) ssl = server->clientSsl();
    }
    NetworkImage::State settled(const QString &url) {
        NetworkImage &images = NetworkImage::shared();
        // Waits up to 5000 ms; the state is returned either way, so a fetch still loading at the
        // limit fails the caller's comparison.
        spinUntil([&] { return images.state(url) != NetworkImage::State::loading; }, 5000);
        return images.state(url);
    }

    QTemporaryDir cache;
    std::unique_ptr<HttpsTestServer> server = std::make_unique<HttpsTestServer>();
    std::optional<QSslConfiguration> ssl;
};

TEST_F(NetworkImageTest, ShowsThePictureAndAsksOncePerAddress) {
    const QString url = server->baseUrl() + "/red.png";
    NetworkImage &images = NetworkImage::shared();
    // The first call starts the fetch, and a second call while it runs still reports loading
    // without starting another request, as the count of 1 below confirms.
    EXPECT_EQ(images.state(url), NetworkImage::State::loading);
    EXPECT_EQ(images.state(url), NetworkImage::State::loading);
    ASSERT_EQ(settled(url), NetworkImage::State::loaded);
    EXPECT_EQ(images.pixmap(url).size(), QSize(40, 30));
    EXPECT_EQ(server->requests().size(), 1u);
    // Cropped to fill the whole tile.
    const QImage tile = painted(url);
    // Opposite corners are both red, so the 40×30 picture covers the whole 60×60 tile instead of
    // being letterboxed.
    EXPECT_EQ(QColor(tile.pixel(1, 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(tile.pixel(58, 58)), QColor(Qt::red));
}

TEST_F(NetworkImageTest, ShownAgainFromTheDiskCacheWithTheServerStopped) {
    const QString url = server->baseUrl() + "/red.png";
    ASSERT_EQ(settled(url), NetworkImage::State::loaded);
    server.reset();
    // With server null, configure keeps the saved SSL settings, and the loaded state can only come
    // from the disk cache.
    configure(); // nothing in memory any more
    EXPECT_EQ(settled(url), NetworkImage::State::loaded);
    EXPECT_EQ(QColor(painted(url).pixel(30, 30)), QColor(Qt::red));
}

TEST_F(NetworkImageTest, FailuresShowTheGreyPictureIcon) {
    QImage icon(60, 60, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    {
        QPainter painter(&icon);
        // The expected image is the icon drawn in a 40×40 square with a 10-pixel white margin on
        // each side.
        pictureIcon().paint(&painter, QRect(10, 10, 40, 40)); // centred in the tile
    }
    for (const char *path : {"/missing.png", "/text", "/big.png"}) {
        SCOPED_TRACE(path);
        const QString url = server->baseUrl() + path;
        EXPECT_EQ(settled(url), NetworkImage::State::failed);
        EXPECT_EQ(painted(url), icon);
    }
    // Nobody listens there.
    EXPECT_EQ(settled("https://127.0.0.1:1/x.png"), NetworkImage::State::failed);
}

TEST_F(NetworkImageTest, OnlyHttpAndHttpsAreFetched) {
    QTemporaryDir local;
    const QString file = local.filePath("red.png");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png(Qt::red));
    out.close();
    // A local file URL, a resource path, FTP, a bare path and a data URL all fail immediately, and
    // no request reaches the server.
    for (const QString &url : {QUrl::fromLocalFile(file).toString(), QString("qrc:/assets/logo.png"),
                               QString("ftp://127.0.0.1/red.png"), file, QString("data:image/png;base64,AAAA")}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(NetworkImage::shared().state(url), NetworkImage::State::failed);
    }
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(NetworkImage::isFetchable(server->baseUrl() + "/a.png"));
    EXPECT_TRUE(NetworkImage::isFetchable("http://example.com/a.png"));
}

TEST_F(NetworkImageTest, NoAddressShowsThePlaceholderPicture) {
    // Converted to ARGB32 because QImage equality also compares formats, and painted() returns
    // ARGB32.
    const QImage placeholder = placeholderPicture({60, 60}).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(painted(QString()), placeholder);
    // A view may give its own icon instead.
    EXPECT_NE(painted(QString(), {.missing = pictureIcon(Qt::blue)}), placeholder);
}

} // namespace
} // namespace tillora
