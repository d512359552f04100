/*
 * Checks the back-office HTTP client against a local HTTPS test server. The client is built with a
 * base address ending in /v1, a fixed API key and the server's client SSL configuration, and the
 * terminal secret comes from "licenseSecret" in the main database. Covered are form encoding and
 * headers, when the secret header is sent, and decoding of reply bodies whatever the status. Other
 * tests check size caps, and refusal of redirects, non-https addresses and control characters in
 * header values. A dropped POST must not be resent, every failure must give exactly one debug
 * line, and the server's recorded requests prove when nothing was sent.
 */
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "services/tillora_http_service.h"
#include "support/https_test_server.h"

namespace tillora {
namespace {

using test::CannedReply;
using test::CapturedDebug;

// The debug-output checks search for these exact strings to prove neither is ever printed.
constexpr const char *kApiKey = "9f1c2b7e-0d4a-4c1e-9a55-3be1f0c2d7aa";
constexpr const char *kSecret = "terminal-secret-771";

class HttpServiceTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }
    // A fresh client per call, so each one picks up whatever secret the test stored just before.
    TilloraHttpService http() const { return {server.baseUrl() + "/v1", kApiKey, server.clientSsl()}; }
    void storeSecret(const char *secret) { wait(DB::main().put("licenseSecret", Value(secret))); }

    test::HttpsTestServer server;
};

TEST_F(HttpServiceTest, PostSendsTheFieldsFormEncodedInOrderWithTheHeaders) {
    storeSecret(kSecret);
    // zeta comes before alpha to show the fields keep their given order rather than being sorted.
    // The values cover reserved characters, non-ASCII text and an empty value.
    const FormFields fields = {{"zeta", "1"}, {"alpha", "a b+c&d=e?f/g#h%i"}, {"name", "Café ☕"}, {"empty", ""}};
    const auto reply = test::awaitWithin(http().post("pos/sales/report", fields, true));
    ASSERT_TRUE(reply.has_value());
    // The outer optional says the call answered in time; the inner one holds the decoded JSON.
    ASSERT_TRUE(reply->has_value());
    EXPECT_TRUE((**reply).toObject().value("success").toBool());

    ASSERT_EQ(server.requests().size(), 1u);
    const test::RecordedRequest &sent = server.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/pos/sales/report");
    EXPECT_EQ(sent.header("x-api-key"), kApiKey);
    EXPECT_EQ(sent.header("x-secret"), kSecret);
    EXPECT_TRUE(sent.header("content-type").startsWith("application/x-www-form-urlencoded"));
    // Worked example: "a b+c" becomes "a+b%2Bc", because a space turns into '+' and a literal '+'
    // into %2B. The UTF-8 bytes of é become %C3%A9, and the empty value still gives "empty=".
    EXPECT_EQ(sent.body, "zeta=1&alpha=a+b%2Bc%26d%3De%3Ff%2Fg%23h%25i&name=Caf%C3%A9+%E2%98%95&empty=");
}

TEST_F(HttpServiceTest, TheSecretGoesWithGetsAndWithPostsThatAskForIt) {
    struct Case {
        const char *what;
        const char *storedSecret; // null: none stored
        bool get;
        bool includeSecret;
        std::optional<QByteArray> secretHeader; // none: no header at all
    };
    // A POST carries x-secret only when asked, while a GET always does. With no stored secret the
    // header is still sent, but empty.
    const std::vector<Case> cases = {
        {"plain post", kSecret, false, false, std::nullopt},
        {"post with the secret", kSecret, false, true, QByteArray(kSecret)},
        {"post with no stored secret", nullptr, false, true, QByteArray("")},
        {"get", kSecret, true, false, QByteArray(kSecret)},
        {"get with no stored secret", nullptr, true, false, QByteArray("")},
    };
    // Tracks the request count so each case sees exactly one new request.
    size_t sentBefore = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.storedSecret) storeSecret(c.storedSecret);
        else wait(DB::main().deleteKey("licenseSecret"));
        const auto reply = test::awaitWithin(c.get ? http().get("pos/ping") : http().post("pos/ping", {{"a", "1"}}, c.includeSecret));
        ASSERT_TRUE(reply && *reply);
        ASSERT_EQ(server.requests().size(), sentBefore + 1);
        const test::RecordedRequest &sent = server.requests().back();
        sentBefore = server.requests().size();
        EXPECT_EQ(sent.method, c.get ? "GET" : "POST");
        EXPECT_EQ(sent.header("x-api-key"), kApiKey);
        EXPECT_EQ(sent.hasHeader("x-secret"), c.secretHeader.has_value());
        if (c.secretHeader) {
            EXPECT_EQ(sent.header("x-secret"), *c.secretHeader);
        }
        if (c.get) {
            EXPECT_TRUE(sent.body.isEmpty());
        }
    }
}

TEST_F(HttpServiceTest, TheReplyIsDecodedWhateverTheStatus) {
    storeSecret(kSecret);
    struct Case {
        const char *what;
        CannedReply canned;
        std::optional<QJsonValue> decoded; // none: the call gives none
        QString debugLine;                 // a line the debug output must hold; empty: no line
    };
    QJsonObject success{{"success", true}};
    // A JSON text of exactly that many bytes.
    const auto padded = [](qint64 size) { return '"' + QByteArray(size - 2, 'x') + '"'; };
    const QByteArray oversized = padded(kMaxReplyBytes + 1), atCap = padded(kMaxReplyBytes);
    CannedReply unannounced = CannedReply::json(200, oversized);
    // Without an announced length the cap has to be enforced while the body is read.
    unannounced.announceLength = false;
    const std::vector<Case> cases = {
        {"200 with success", CannedReply::json(200, R"({"success": true})"), QJsonValue(success), {}},
        // Qt reports a 500 as an error; its body is still read and handed back.
        {"500 with success", CannedReply::json(500, R"({"success": true})"), QJsonValue(success), R"({"success": true})"},
        {"404 with a message", CannedReply::json(404, R"({"message": "no route"})"),
         QJsonValue(QJsonObject{{"message", "no route"}}), R"({"message": "no route"})"},
        {"a bare number", CannedReply::json(200, "42"), QJsonValue(42), {}},
        {"a body that is no JSON", {200, "<html>busy</html>", "text/html"}, std::nullopt, "Post Error: the reply (status 200) is not JSON: "},
        {"an empty body", CannedReply::json(200, ""), std::nullopt, "Post Error: the reply (status 200) is not JSON: "},
        {"a 500 that is no JSON", {500, "oops", "text/plain"}, std::nullopt, "Post Error: the reply (status 500) is not JSON: "},
        {"closed mid-body", {200, R"({"success": true, "padding": "xxxxxxxxxxxxxxxx"})", "application/json", true},
         std::nullopt, "Post Error: RemoteHostClosedError"},
        {"a reply above the cap", CannedReply::json(200, oversized), std::nullopt,
         QString("Post Error: the reply is larger than %1 bytes").arg(kMaxReplyBytes)},
        {"a reply above the cap of no announced length", unannounced, std::nullopt,
         QString("Post Error: the reply is larger than %1 bytes").arg(kMaxReplyBytes)},
        {"a reply at the cap", CannedReply::json(200, atCap), QJsonValue(QString(kMaxReplyBytes - 2, 'x')), {}},
        // Its body goes to the debug output: a line break in it stays on the one line.
        {"a 500 reply with control characters", CannedReply::json(500, "\"a\\u0000b\"\r\n"), QJsonValue(QString("a") + QChar(0) + "b"),
         "\"a\\u0000b\"\\r\\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(c.canned);
        CapturedDebug debug;
        const auto reply = test::awaitWithin(http().post("pos/sales/report", {{"licenseId", "3"}}, true));
        ASSERT_TRUE(reply.has_value()) << "no answer in time";
        // The inner optional is compared, so "no value" means the body could not be decoded as
        // JSON.
        EXPECT_EQ(*reply, c.decoded);
        if (c.debugLine.isEmpty()) {
            EXPECT_TRUE(debug.lines().isEmpty()) << debug.all().toStdString();
        } else {
            ASSERT_EQ(debug.lines().size(), 1) << debug.all().toStdString();
            // Only the start is compared, because the line goes on with the body text.
            EXPECT_TRUE(debug.lines().front().startsWith(c.debugLine)) << debug.all().toStdString();
        }
        // Neither the key, the secret nor the address ever reaches the debug output.
        EXPECT_FALSE(debug.all().contains(kApiKey));
        EXPECT_FALSE(debug.all().contains(kSecret));
        // Checking the server's port keeps the request address out of the output.
        EXPECT_FALSE(debug.all().contains(QString::number(QUrl(server.baseUrl()).port())));
    }
}

TEST_F(HttpServiceTest, FailuresGiveNoneWithOneDebugLine) {
    // A port nothing listens on.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the listener leaves that port with nothing
    // on it, so connecting is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const QString closed = QStringLiteral("https://127.0.0.1:%1/v1").arg(closedPort);

    struct Case {
        const char *what;
        TilloraHttpService http;
        bool get;
        QString debugLine;
    };
    const std::vector<Case> cases = {
        {"no server, post", {closed, kApiKey, server.clientSsl()}, false, "Post Error: ConnectionRefusedError"},
        {"no server, get", {closed, kApiKey, server.clientSsl()}, true, "Get Error: ConnectionRefusedError"},
        // Without the test's configuration the system's authorities are used, which do not know this server.
        {"an untrusted server", {server.baseUrl() + "/v1", kApiKey}, false, "Post Error: SslHandshakeFailedError"},
        {"an http base address", {QString(server.baseUrl()).replace("https:", "http:") + "/v1", kApiKey, server.clientSsl()},
         false, "Post Error: the back-office address is not an https address; nothing was sent"},
        {"no base address", {QString(), kApiKey, server.clientSsl()}, true,
         "Get Error: the back-office address is not an https address; nothing was sent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedDebug debug;
        const auto reply = test::awaitWithin(c.get ? c.http.get("pos/ping") : c.http.post("pos/ping", {{"a", "1"}}, true));
        ASSERT_TRUE(reply.has_value()) << "no answer in time";
        EXPECT_FALSE(reply->has_value());
        EXPECT_EQ(debug.lines(), QStringList{c.debugLine});
    }
    // No case got a request through: the untrusted one fails during the handshake, and the others
    // never connect or are refused first.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpServiceTest, ARedirectIsAFailureAndIsNeverFollowed) {
    // Another server, which would answer with success and would receive the key and the secret.
    test::HttpsTestServer elsewhere;
    ASSERT_TRUE(elsewhere.start()) << elsewhere.error().toStdString();
    elsewhere.reply(CannedReply::json(200, R"({"success": true})"));
    storeSecret(kSecret);
    // Each redirect status carries a success body and is still a failure, for both POST and GET.
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        CannedReply redirect = CannedReply::json(status, R"({"success": true})");
        redirect.headers = {{"Location", (elsewhere.baseUrl() + "/v1/pos/sales/report").toUtf8()}};
        server.reply(redirect);
        for (const bool get : {false, true}) {
            CapturedDebug debug;
            const auto reply = test::awaitWithin(get ? http().get("pos/ping") : http().post("pos/sales/report", {{"a", "1"}}, true));
            ASSERT_TRUE(reply.has_value()) << "no answer in time";
            EXPECT_FALSE(reply->has_value());
            EXPECT_EQ(debug.lines(), QStringList{QString(get ? "Get" : "Post") +
                                                 QString(" Error: the reply redirects (status %1); redirects are not followed").arg(status)});
        }
    }
    settle();
    // The redirect target never receives the key or the secret.
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(HttpServiceTest, AHeaderValueHoldingAControlCharacterIsNeverSent) {
    struct Case {
        const char *what;
        QString apiKey;
        QString secret;
        const char *refused;
    };
    // The first case shows why: a CR LF in the secret would add a forged header line. The last
    // field names the credential the debug line blames.
    const std::vector<Case> cases = {
        {"a line break in the secret", kApiKey, "abc\r\nx-forwarded-for: 10.0.0.1", "terminal credential"},
        {"a bare new line in the secret", kApiKey, "abc\nd", "terminal credential"},
        {"a NUL in the secret", kApiKey, QString("ab") + QChar(0) + "c", "terminal credential"},
        {"a line break in the key", QString(kApiKey) + "\r\nx-extra: 1", kSecret, "api key"},
        {"a delete in the key", QString(kApiKey) + QChar(0x7F), kSecret, "api key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        wait(DB::main().put("licenseSecret", Value(c.secret)));
        const TilloraHttpService client(server.baseUrl() + "/v1", c.apiKey, server.clientSsl());
        for (const bool get : {false, true}) {
            CapturedDebug debug;
            const auto reply = test::awaitWithin(get ? client.get("pos/ping") : client.post("pos/ping", {{"a", "1"}}, true));
            ASSERT_TRUE(reply.has_value()) << "no answer in time";
            EXPECT_FALSE(reply->has_value());
            EXPECT_EQ(debug.lines(), QStringList{QString(get ? "Get" : "Post") + " Error: the " + c.refused +
                                                 " holds a control character; nothing was sent"});
        }
    }
    settle();
    // Every case is refused before anything reaches the server.
    EXPECT_TRUE(server.requests().empty());
}

// A server that reads the request and closes the connection without a word may have acted on it:
// the request is not sent again, and the failure says why.
TEST_F(HttpServiceTest, APostThatGetsNoReplyGoesOutOnce) {
    storeSecret(kSecret);
    // A body read in many pieces still goes out whole.
    const QString large(200000, QChar('x'));
    // The default reply answers with success; the 200000-character value tests that a long body
    // arrives whole.
    ASSERT_TRUE(test::awaitWithin(http().post("pos/sales/report", {{"large", large}}, true)).value_or(std::nullopt));
    ASSERT_EQ(server.requests().size(), 1u);
    // 'x' needs no encoding, so the body is the field name and the raw value.
    EXPECT_EQ(server.requests()[0].body, "large=" + large.toLatin1());

    CannedReply drop;
    drop.dropWithoutReply = true;
    server.reply(drop);
    CapturedDebug debug;
    // postForReply gives a struct whose failure text can be shown to the caller, besides the
    // optional JSON.
    const auto reply = test::awaitWithin(http().postForReply("pos/sales/report", {{"licenseId", "3"}}, true));
    ASSERT_TRUE(reply.has_value()) << "no answer in time";
    EXPECT_FALSE(reply->json.has_value());
    const QString reason = "the connection ended without a reply; the request is not sent again";
    EXPECT_EQ(reply->failure, reason);
    EXPECT_EQ(debug.lines(), QStringList{"Post Error: " + reason});
    // Time for a resend to show up if one were made.
    EXPECT_FALSE(server.waitForRequests(3, 500));
    ASSERT_EQ(server.requests().size(), 2u);
    // The dropped POST reached the server once, as the second recorded request.
    EXPECT_EQ(server.requests()[1].body, "licenseId=3");
}

} // namespace
} // namespace tillora
