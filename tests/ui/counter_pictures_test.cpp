/*
 * Checks that a product row in the counter's default billing layout paints the product's network
 * picture in a 60 x 60 tile. The test serves one solid red PNG from the local HTTPS test server
 * and points the shared NetworkImage at a temporary cache and at the server's SSL settings. It
 * then saves one product whose image URL is on that server and opens Billing. Once the picture has
 * loaded, it grabs the list viewport, samples pixels inside and just past the tile, and counts the
 * fetches. The fixture resets the shared NetworkImage configuration in TearDown.
 */
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "components/billing_layouts/default/billing_products.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/network_image.h"
#include "db/product_db.h"
#include "screens/billing/billing.h"
#include "support/https_test_server.h"
#include "ui_test_support.h"

namespace tillora {
namespace {

class CounterPicturesTest : public test::UiTest {
protected:
    void TearDown() override {
        // The reset comes before the base TearDown, so no later test is left pointing at this
        // test's server or its deleted cache directory.
        NetworkImage::configureShared({});
        UiTest::TearDown();
    }
};

TEST_F(CounterPicturesTest, ProductRowsShowTheirPictureAt60By60) {
    test::HttpsTestServer server;
    ASSERT_TRUE(server.start());
    // The picture is 100 x 100, larger than the tile, so it has to be scaled down to 60 x 60.
    // Because it is one solid colour, pixels well inside the tile stay pure red after scaling.
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    server.reply({200, body, "image/png"});
    QTemporaryDir cache;
    NetworkImage::configureShared({.cacheDirectory = cache.path(), .ssl = server.clientSsl()});

    Product p = Product::create("Apples", "1", 3.0, 1.0, std::nullopt, 5, server.baseUrl() + "/apples.png");
    p.usageCount = 3;
    wait(ProductDB::saveProduct(p));
    auto *billing = new Billing(std::nullopt, {});
    navigator->replaceAll(billing);
    QListView *list = qobject_cast<DefaultLayout *>(billing->billingLayout())->products()->list();
    // spinUntil only waits until the state stops being loading. The next assert then tells a
    // finished load apart from a failed one.
    ASSERT_TRUE(test::spinUntil([&] { return NetworkImage::shared().state(p.imageUrl) != NetworkImage::State::loading; }));
    ASSERT_EQ(NetworkImage::shared().state(p.imageUrl), NetworkImage::State::loaded);
    // Settling lets the list repaint with the loaded picture before the viewport is grabbed.
    settle();

    const QImage row = list->viewport()->grab().toImage();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // The picture tile: 60 x 60, 12 in from the row's left edge, centred in its height.
    const QPoint tileCentre(first.left() + 12 + 30, first.center().y());
    // The tile spans left+12 to left+71. Its centre is left+42. Adding 27 gives left+69, still
    // inside the tile, while adding 33 gives left+75, past its right edge. Together the three
    // checks pin the tile's width at its right side.
    EXPECT_EQ(QColor(row.pixel(tileCentre)), QColor(Qt::red));
    EXPECT_EQ(QColor(row.pixel(tileCentre + QPoint(27, 0))), QColor(Qt::red));
    EXPECT_NE(QColor(row.pixel(tileCentre + QPoint(33, 0))), QColor(Qt::red));
    // Exactly one request shows the picture was fetched once and was not fetched again on each
    // repaint.
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
} // namespace tillora
