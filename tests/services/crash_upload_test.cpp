/*
 * Runs CrashReporter against local HTTPS test servers. Each case writes two finished reports and
 * one leftover .tmp file, configures an endpoint, sends pending reports, and then checks what the
 * server received and what stayed on disk. Reports are removed only after a 200 or 201. A
 * redirect, a plain-http endpoint, no endpoint, or a client key holding CR, LF or NUL leaves them
 * all in place.
 */
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/crash_reporter.h"
#include "support/https_test_server.h"

namespace tillora {
namespace {

using test::CannedReply;

TEST(CrashUploadTest, PendingReportsArePostedOverHttpsAndDeletedOnlyAfterSuccess) {
    // Nothing may ever reach this server; the last line checks that.
    test::HttpsTestServer elsewhere; // where a redirect points
    ASSERT_TRUE(elsewhere.start()) << elsewhere.error().toStdString();
    struct Case {
        const char *name;
        int status;           // 0: no endpoint configured
        const char *scheme;   // of the configured endpoint
        int delivered;
        bool kept;
        QString clientKey = "key-123";
    };
    const Case cases[] = {
        {"accepted", 200, "https", 2, false},
        {"created", 201, "https", 2, false},
        {"server error", 500, "https", 0, true},
        {"a redirect", 307, "https", 0, true},
        {"an http endpoint", 200, "http", 0, true},
        {"no endpoint", 0, "https", 0, true},
        // A line break would make a header of its own: nothing goes out with such a key.
        {"a line break in the client key", 200, "https", 0, true, "key-123\r\nx-extra: 1"},
        {"a NUL in the client key", 200, "https", 0, true, QString("key") + QChar(0) + "123"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("crash-reports");
        QDir().mkpath(folder);
        const QByteArray bodies[] = {"Tillora crash report\nfirst\n", "Tillora crash report\nsecond\n"};
        for (int i = 0; i < 2; ++i) {
            QFile f(QDir(folder).filePath(QStringLiteral("crash-%1-1.crash").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bodies[i]);
        }
        // Left by a run that died while writing: never sent.
        QFile(QDir(folder).filePath("crash-9-1.crash.tmp")).open(QIODevice::WriteOnly);

        test::HttpsTestServer server;
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        CannedReply reply{c.status, {}, "text/plain"};
        // Every reply carries a Location pointing at elsewhere, but only the 307 case invites
        // following it.
        reply.headers = {{"Location", (elsewhere.baseUrl() + "/reports").toUtf8()}};
        server.reply(reply);
        // The scheme is swapped in the server's URL, so the http case points at the same port over
        // plain HTTP.
        const QUrl endpoint = QUrl(QString(server.baseUrl()).replace("https", c.scheme) + "/reports");
        CrashReporter reporter({.reportsFolder = folder,
                                .buildVersion = "1",
                                .endpoint = c.status ? endpoint : QUrl(),
                                .clientKey = c.clientKey,
                                .ssl = server.clientSsl()});
        EXPECT_EQ(reporter.pendingReports().size(), 2);
        const auto delivered = test::awaitWithin(reporter.sendPending(), 10000);
        ASSERT_TRUE(delivered.has_value()) << "no answer in time";
        EXPECT_EQ(*delivered, c.delivered);

        EXPECT_EQ(reporter.pendingReports().isEmpty(), !c.kept);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath("crash-9-1.crash.tmp")));
        // Requests reach the server only with an endpoint, https, and the plain key. The redirect
        // case still sends both reports and records none as delivered.
        const bool sent = c.status && QLatin1String(c.scheme) == QLatin1String("https") && c.clientKey == "key-123";
        ASSERT_EQ(server.requests().size(), sent ? 2u : 0u);
        QByteArrayList received;
        for (const test::RecordedRequest &r : server.requests()) {
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.path, "/reports");
            EXPECT_EQ(r.header("x-tillora-client-key"), "key-123");
            received << r.body;
        }
        // Sorted, since the two reports may be posted in either order.
        std::sort(received.begin(), received.end());
        if (sent) {
            EXPECT_EQ(received, QByteArrayList({bodies[0], bodies[1]}));
        }
    }
    EXPECT_TRUE(elsewhere.requests().empty());
}

} // namespace
} // namespace tillora
