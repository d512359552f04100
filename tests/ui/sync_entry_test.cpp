/*
 * Tests that showing the sign-in screen empties PrintImageCache and then renders the receipt
 * sections. It also checks that the branch logo is fetched from the file host and saved to the
 * downloads folder.
 */
#include "receipts/receipt_sections.h"
#include "screens/main/splash.h"
#include "services/back_office_config.h"
#include "support/https_test_server.h"
#include "ui_test_support.h"

using namespace tillora;

class SyncEntryTest : public test::UiTest {
protected:
    // Resets the render observer, config override and image cache before the base teardown, so no
    // state leaks into the next test.
    void TearDown() override {
        setSectionRenderObserver(nullptr);
        BackOfficeConfig::setOverride(std::nullopt);
        PrintImageCache::clear();
        UiTest::TearDown();
    }
};

TEST_F(SyncEntryTest, TheSignInScreenEmptiesTheReceiptCacheThenFillsItWithTheLogo) {
    test::HttpsTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.reply({200, "picture", "image/png"});
    BackOfficeConfig config = BackOfficeConfig::fromBuild();
    config.fileHostUrl = server.baseUrl() + "/files";
    config.downloadsFolder = dir.filePath("downloads");
    config.ssl = server.clientSsl();
    BackOfficeConfig::setOverride(config);
    wait(DB::main().put("branchLogo", Value("store-logo.png")));
    PrintImageCache::set("left over", Bytes{1, 2, 3});
    QStringList rendered;
    setSectionRenderObserver([&](const QString &section) { rendered << section; });

    navigator->replaceAll(new Splash);
    // The cache is checked right after replaceAll, before any event spin, so the emptying must
    // happen while the screen is being built.
    EXPECT_FALSE(PrintImageCache::get("left over").has_value());
    // The sections are rendered in a fixed order. The logo is requested once, under the "/files"
    // path, and written to disk.
    ASSERT_TRUE(test::spinUntil([&] { return rendered.size() >= 3; }));
    EXPECT_EQ(rendered, (QStringList{"shopDetail", "taxDetails", "rowTitles"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/files/store-logo.png");
    EXPECT_TRUE(QFile::exists(dir.filePath("downloads/store-logo.png")));
}
