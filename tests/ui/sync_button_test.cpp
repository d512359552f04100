/*
 * Tests for the sync button on the index page, run against a local HTTPS test server. SetUp points
 * BackOfficeConfig at that server and writes a signed-in staff and a licence id. A test then
 * presses the button or calls runSalesSync directly, and reads the server's recorded requests and
 * the snack messenger. Together the cases cover an accepted upload, a connection dropped without a
 * reply, and replies that confirm nothing.
 */
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "components/common/snack_messenger.h"
#include "configs/main_db.h"
#include "screens/main/index_page.h"
#include "screens/main/sales_sync.h"
#include "services/back_office_config.h"
#include "support/https_test_server.h"
#include "ui_test_support.h"

using namespace tillora;

class SyncButtonTest : public test::UiTest {
protected:
    // The base SetUp runs first because the rest uses its store, its wait helper and its dir. The
    // override sends back-office calls to the server under "/v1", with that server's client SSL
    // settings and a downloads folder inside the test directory.
    void SetUp() override {
        UiTest::SetUp();
        // If the server cannot start, its error text is printed and the test stops before any
        // config is overridden.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        BackOfficeConfig config = BackOfficeConfig::fromBuild();
        config.backOfficeUrl = server.baseUrl() + "/v1";
        config.apiKey = "ui-test-key";
        config.downloadsFolder = dir.filePath("downloads");
        config.ssl = server.clientSsl();
        BackOfficeConfig::setOverride(config);
        wait(DB::staffs().put("s1", kevra::Map{{Value("id"), Value("s1")},
                                               {Value("username"), Value("amira")},
                                               {Value("pin"), Value("1")},
                                               {Value("role"), Value("cashier")}}));
        wait(MainDB::setCurrentUserId("s1"));
        // Licence id 12 is what the upload body must begin with ("licenseId=12&reportDate=").
        wait(DB::main().put("licenseId", Value(int64_t(12))));
    }
    // The override is cleared before the base teardown, so later tests read the build
    // configuration again.
    void TearDown() override {
        BackOfficeConfig::setOverride(std::nullopt);
        UiTest::TearDown();
    }
    IndexPage *showIndex() {
        auto *page = new IndexPage;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    SnackMessenger *messages() const { return SnackMessenger::of(window.get()); }

    test::HttpsTestServer server;
};

// An accepted upload means exactly one request to /v1/pos/sales/report, the message "Synced
// successfully", and the button enabled again afterwards.
TEST_F(SyncButtonTest, PressingSyncConfirmsAnAcceptedUpload) {
    IndexPage *page = showIndex();
    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    // Pumps events until any message appears; the assertion fails if none comes within spinUntil's
    // limit.
    ASSERT_TRUE(test::spinUntil([&] { return !messages()->currentMessage().isEmpty(); }));
    EXPECT_EQ(messages()->currentMessage(), "Synced successfully");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/v1/pos/sales/report");
    EXPECT_TRUE(server.requests()[0].body.startsWith("licenseId=12&reportDate="));
    EXPECT_TRUE(page->syncButton()->isEnabled());
    // The confirmation as a person sees it, for a look when shots are asked for.
    if (qEnvironmentVariableIsSet("TILLORA_SHOTS")) {
        QDir().mkpath(qEnvironmentVariable("TILLORA_SHOTS"));
        window->grab().save(qEnvironmentVariable("TILLORA_SHOTS") + "/sync_confirmed.png");
    }
}

// A back office that reads the upload and hangs up may have taken it: one press, one request, and
// the person is told that it failed and why.
TEST_F(SyncButtonTest, PressingSyncSaysWhyWhenNoReplyCame) {
    // The server reads the request and closes the connection without answering.
    test::CannedReply drop;
    drop.dropWithoutReply = true;
    server.reply(drop);
    IndexPage *page = showIndex();
    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return !messages()->currentMessage().isEmpty(); }));
    EXPECT_EQ(messages()->currentMessage(), "Sync failed: the connection ended without a reply; the request is not sent again");
    // No second request may arrive within 300 ms, so a sync whose result is unknown is not
    // retried.
    EXPECT_FALSE(server.waitForRequests(2, 300));
    EXPECT_EQ(server.requests().size(), 1u);
    if (qEnvironmentVariableIsSet("TILLORA_SHOTS")) {
        QDir().mkpath(qEnvironmentVariable("TILLORA_SHOTS"));
        window->grab().save(qEnvironmentVariable("TILLORA_SHOTS") + "/sync_failed.png");
    }
}

TEST_F(SyncButtonTest, NothingIsShownWithoutAConfirmation) {
    struct Case {
        const char *what;
        test::CannedReply canned;
        bool terminalNumber;
        size_t requests;
    };
    // The cases run in this order on purpose. Only the last one deletes licenseId, so the first
    // two still send with id 12. A missing licence id sends no request at all.
    const std::vector<Case> cases = {
        {"a reply that is no JSON", {200, "<html>", "text/html"}, true, 1},
        {"success false", test::CannedReply::json(200, R"({"success": false})"), true, 1},
        {"no terminal number", test::CannedReply::json(200, R"({"success": true})"), false, 0},
    };
    showIndex();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(c.canned);
        if (!c.terminalNumber) wait(DB::main().deleteKey("licenseId"));
        // The server keeps every request from earlier cases, so each case counts only the ones it
        // adds.
        const size_t before = server.requests().size();
        // awaitWithin yields nullopt if the sync has not finished in time. Each case must finish
        // with false and leave no message on screen.
        ASSERT_EQ(test::awaitWithin(runSalesSync()), std::optional<bool>(false));
        settle();
        EXPECT_EQ(server.requests().size(), before + c.requests);
        EXPECT_TRUE(messages()->currentMessage().isEmpty()) << messages()->currentMessage().toStdString();
    }
}
