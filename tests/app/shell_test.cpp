/*
 * Tests the application's shell: the main controller's start-up settings, the root window, the
 * start-up failure message, and the bundled fonts and currency signs. The ShellTest fixture gives
 * each test a store opened in a temporary folder and an empty application context. It detaches
 * both afterwards; the other tests need neither.
 */
#include <QApplication>
#include <QFontInfo>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/assets.h"
#include "app/currency_glyphs.h"
#include "app/my_app.h"
#include "app/startup_failure.h"
#include "controllers/app_context.h"
#include "controllers/main_controller.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"

using namespace tillora;

namespace {

// The thirteen boxes, fresh in a temporary folder, and a clean application context.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        DB::resetForTesting();
        AppContext::instance().reset();
        // The engine is set and every box opened before a test starts, so code reading DB::main()
        // finds the boxes open.
        engine.init(dir.path());
        DB::setEngine(&engine);
        kevra::await(openAllBoxes(engine));
    }
    void TearDown() override {
        // The context is emptied and queued events are run while the store is still attached; only
        // then is the store reset and its engine detached.
        AppContext::instance().reset();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        DB::resetForTesting();
        DB::setEngine(nullptr);
    }
    QTemporaryDir dir;
    kevra::KevraImpl engine;
};

TEST_F(ShellTest, ControllerReadsShopKindAndCurrencyOnce) {
    MainController before;
    // Before anything is stored, a controller not registered in the context gives these values.
    EXPECT_EQ(before.shopType(), "cafteria");
    EXPECT_EQ(before.currency(), "AED");

    struct Case {
        const char *name;
        std::optional<QString> shopType, currency;
        QString wantShop, wantCurrency;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, "grocery", "AED"},
        {"both stored", QString("cafe"), QString("OMR"), "cafe", "OMR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shopType) kevra::await(DB::main().put("licenseShopType", kevra::Value(*c.shopType)));
        if (c.currency) kevra::await(DB::main().put("branchCurrency", kevra::Value(*c.currency)));
        // Registering puts the controller into the context, which then returns that same object.
        MainController &controller = MainController::registerInContext();
        EXPECT_EQ(&AppContext::instance().get<MainController>(), &controller);
        EXPECT_EQ(controller.shopType(), c.wantShop);
        EXPECT_EQ(controller.currency(), c.wantCurrency);
        // Later changes of the settings do not reach it.
        kevra::await(DB::main().put("branchCurrency", kevra::Value(QString("SAR"))));
        EXPECT_EQ(controller.currency(), c.wantCurrency);
        // The currency is removed so the next case starts without one; a stored shop kind is left
        // in place.
        kevra::await(DB::main().deleteKey("branchCurrency"));
    }
}

TEST_F(ShellTest, RootShowsSignInAndKeepsItsMinimumSize) {
    MyApp window;
    EXPECT_EQ(window.windowTitle(), "Tillora");
    EXPECT_EQ(AppContext::instance().mainWindow(), &window);
    ASSERT_NE(AppContext::instance().navigator(), nullptr);
    EXPECT_EQ(AppContext::instance().navigator()->depth(), 1);
    const QWidget *page = AppContext::instance().navigator()->current();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "tillora::Splash");
    window.show();
    // Resized below its minimum, the window must still measure at least 1200 by 700.
    window.resize(800, 500);
    QCoreApplication::processEvents();
    EXPECT_GE(window.width(), 1200);
    EXPECT_GE(window.height(), 700);
    // The highlight 0xFF0D6646 is the opaque form of #0d6646, which the sheet must also hold.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).rgba(), 0xFF0D6646u);
    EXPECT_TRUE(qApp->styleSheet().contains("#0d6646"));
    EXPECT_FALSE(qApp->styleSheet().contains(QRegularExpression("\\{[A-Za-z]+\\}"))); // every colour filled in
}

TEST(StartupFailureTest, HeldLockReadsAsAlreadyRunning) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        QString want;
    };
    // Only the file error carrying EWOULDBLOCK, as a held lock gives, reads as already running;
    // the ENOSPC error gets the could-not-start text with its message.
    const Case cases[] = {
        {"lock held", std::make_exception_ptr(kevra::FileSystemError("lock failed", "/d/bmain.lock", EWOULDBLOCK)),
         "Tillora is already running."},
        {"disk full", std::make_exception_ptr(kevra::FileSystemError("writeFrom failed", "/d/bmain.kevra", ENOSPC)),
         "Tillora could not start: FileSystemException: writeFrom failed"},
        {"store error", std::make_exception_ptr(kevra::KevraError("Box is closed")),
         "Tillora could not start: KevraError: Box is closed"},
        {"anything else", std::make_exception_ptr(42), "Tillora could not start: unknown error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(startupFailureMessage(c.error).startsWith(c.want)) << startupFailureMessage(c.error).toStdString();
    }
}

TEST(AssetsTest, FontFamiliesMapToInstalledFonts) {
    installAssets();
    EXPECT_EQ(QFontInfo(QFont(kHeadingFontFamily)).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(QFont(kArabicFontFamily)).family(), "Noto Sans Arabic");
    EXPECT_FALSE(QPixmap(kTopLogoPath).isNull());
}

TEST(AssetsTest, CurrencySigns) {
    using Sign = CurrencyGlyphs::Sign;
    // Lookup by code is exact: lower-case "aed" and an empty code give no sign.
    const std::pair<QString, std::optional<Sign>> codes[] = {
        {"AED", Sign::dirham}, {"OMR", Sign::rial}, {"SAR", Sign::riyal}, {"USD", std::nullopt}, {"aed", std::nullopt}, {"", std::nullopt}};
    for (const auto &[code, sign] : codes) EXPECT_EQ(CurrencyGlyphs::forCurrencyCode(code), sign) << code.toStdString();
    EXPECT_EQ(CurrencyGlyphs::forCodePoint(0xE002), Sign::dirham);
    EXPECT_EQ(CurrencyGlyphs::forCodePoint(0xE004), std::nullopt);

    const QColor red(200, 0, 0);
    std::vector<QImage> drawn;
    for (Sign sign : {Sign::riyal, Sign::dirham, Sign::rial}) {
        SCOPED_TRACE(int(sign));
        // Size 24 at a pixel ratio of 2.0 gives a 48 by 48 pixel image.
        const QImage img = CurrencyGlyphs::image(sign, 24, red, 2.0);
        ASSERT_EQ(img.size(), QSize(48, 48));
        EXPECT_EQ(img.devicePixelRatio(), 2.0);
        // Ink in the wanted colour and a transparent ground.
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                // Only fully opaque pixels count as ink and must be exactly the asked red; pixels
                // with partial alpha are not checked.
                if (px.alpha() == 255) {
                    ++ink;
                    EXPECT_EQ(px.rgb(), red.rgb());
                }
            }
        // Of 2304 pixels, the ink must exceed 115 (a twentieth) and stay below 1152 (a half), so
        // the sign is neither empty nor a filled block.
        EXPECT_GT(ink, 48 * 48 / 20);
        EXPECT_LT(ink, 48 * 48 / 2);
        // Each image is compared with those drawn before it, so the three signs must all differ.
        for (const QImage &other : drawn) EXPECT_NE(img, other); // three different drawings
        drawn.push_back(img);
    }
}

} // namespace
