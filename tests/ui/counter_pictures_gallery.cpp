// Grabs the shop counter whose product rows show pictures from the local HTTPS test server; not a
// check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='CounterPicturesGallery*'
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include "components/billing_layouts/default/default_layout.h"
#include "components/common/network_image.h"
#include "db/product_db.h"
#include "gallery_support.h"
#include "screens/billing/billing.h"
#include "support/https_test_server.h"

using namespace tillora;

namespace {

// A simple still life for each product: a coloured ground and a round fruit or a tall bottle.
QByteArray picture(const QColor &ground, const QColor &thing, bool tall) {
    // The canvas is filled with the ground before the painter opens, so the shape drawn next sits
    // on top of it. The result is the picture encoded as PNG bytes, ready to be served as a reply
    // body.
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(thing);
    // A tall thing is a bottle. Its 60-wide body starts at x 90, so its centre is 90 + 30 = 120,
    // the middle of the 240 canvas. The neck runs from y 18 to 48 and overlaps the body's top at y
    // 40, so the two shapes join.
    if (tall) {
        p.drawRoundedRect(QRectF(90, 40, 60, 170), 18, 18);
        p.drawRect(QRectF(108, 18, 24, 30));
    } else {
        // A round thing is a 140-wide circle centred at (120, 130). The brush is changed only
        // after the circle is drawn, so the small leaf above it gets its own fixed colour and the
        // fruit keeps the one passed in.
        p.drawEllipse(QRectF(50, 60, 140, 140));
        p.setBrush(QColor(0x3E, 0x8E, 0x41));
        p.drawEllipse(QRectF(118, 36, 34, 20));
    }
    // Ending the painter first means every stroke is finished before the image is encoded below.
    p.end();
    QByteArray bytes;
    // The QBuffer writes straight into bytes, so image.save fills the array that is returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class CounterPicturesGallery : public test::GalleryTest {};

// gtest skips this test unless --gtest_also_run_disabled_tests is given, so it never runs with the
// normal checks.
TEST_F(CounterPicturesGallery, DISABLED_Grab) {
    test::HttpsTestServer server;
    ASSERT_TRUE(server.start());
    // The map is keyed by request path. Each catalogue image URL is baseUrl plus one of these
    // keys.
    const std::map<QByteArray, QByteArray> pictures{
        {"/rice.png", picture(QColor(0xFF, 0xF3, 0xE0), QColor(0xF5, 0xF0, 0xE1), false)},
        {"/milk.png", picture(QColor(0xE3, 0xF2, 0xFD), Qt::white, true)},
        {"/apples.png", picture(QColor(0xFC, 0xE4, 0xEC), QColor(0xD3, 0x2F, 0x2F), false)},
        {"/oil.png", picture(QColor(0xF1, 0xF8, 0xE9), QColor(0x9E, 0x9D, 0x24), true)},
        {"/oranges.png", picture(QColor(0xFF, 0xF8, 0xE1), QColor(0xFB, 0x8C, 0x00), false)}};
    // Any path missing from the map gets a 404. That includes /gone.png, the yoghurt's URL, so the
    // shot also shows a picture whose fetch fails.
    server.setHandler([&](const test::RecordedRequest &request) {
        const auto it = pictures.find(request.path);
        if (it == pictures.end()) return test::CannedReply{404, "", "text/plain"};
        return test::CannedReply{200, it->second, "image/png"};
    });
    // A fresh temporary directory starts the image cache empty, so every picture has to come from
    // this server.
    QTemporaryDir cache;
    // The server's client SSL settings are handed to the shared loader so that its HTTPS fetches
    // reach this local server.
    NetworkImage::configureShared({.cacheDirectory = cache.path(), .ssl = server.clientSsl()});

    const QString base = server.baseUrl();
    // The bread has an empty image URL, so the shot has one row with no picture to fetch.
    const struct {
        const char *name, *barcode;
        double price;
        int usage, stock;
        QString image;
    } catalogue[] = {{"Basmati Rice 5 kg", "6291041500213", 42.5, 30, 18, base + "/rice.png"},
                     {"Fresh Whole Milk 1 L", "6281007035297", 6.75, 55, 40, base + "/milk.png"},
                     {"Red Apples", "2000000000121", 9.0, 22, 120, base + "/apples.png"},
                     {"Extra Virgin Olive Oil 750 ml", "8410660010051", 38.0, 12, 9, base + "/oil.png"},
                     {"Valencia Oranges", "2000000000138", 7.25, 10, 60, base + "/oranges.png"},
                     {"Whole Wheat Bread", "6291003000427", 5.5, 40, 25, QString()},
                     {"Greek Yoghurt 500 g", "5201054017128", 11.25, 9, 14, base + "/gone.png"}};
    std::vector<Product> products;
    for (const auto &c : catalogue) {
        // The fourth argument is 70% of the price, for example 42.5 * 0.7 = 29.75 for the rice.
        Product p = Product::create(c.name, c.barcode, c.price, c.price * 0.7, std::nullopt, c.stock, c.image);
        p.usageCount = c.usage;
        // Each save is waited on, so Billing, created below, finds all seven products already
        // stored.
        wait(ProductDB::saveProduct(p));
        products.push_back(p);
    }
    auto *billing = new Billing(std::nullopt, {});
    navigator->replaceAll(billing);
    // Selecting the milk and the apples (indexes 1 and 2) puts two lines in the cart for the shot.
    billing->onProductSelected(products[1]);
    billing->onProductSelected(products[2]);
    // Six of the seven products have an image URL: five served paths plus /gone.png. The wait ends
    // at six requests or after 5000 ms, and its result is not checked, so the shot is taken either
    // way.
    test::spinUntil([&] { return server.requests().size() >= 6; }, 5000);
    // The extra 300 ms lets the rows repaint with the decoded pictures before the grab.
    QTest::qWait(300);
    shot("counter_pictures");
    // Resetting the shared loader keeps later tests from using this server's SSL settings or the
    // cache directory, which both go away at the end of this scope.
    NetworkImage::configureShared({});
}
