#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>

class QSslServer;
class QSslSocket;

namespace tillora::test {

// One request as the server read it.
struct RecordedRequest {
    QByteArray method;
    QByteArray path; // as sent, with its query
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in the order sent
    QByteArray body;

    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const; // empty when absent
};

// What the server answers.
struct CannedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Announces the whole body but sends only its first half, then closes the connection.
    bool closeMidBody = false;
    QList<QPair<QByteArray, QByteArray>> headers = {}; // more headers, e.g. a redirect's "Location"
    // Without a Content-Length the body ends where the connection closes.
    bool announceLength = true;
    // Reads the whole request, then closes the connection without answering at all.
    bool dropWithoutReply = false;

    static CannedReply json(int status, const QByteArray &body) { return {status, body}; }
};

// An HTTP/1.1 server over TLS on 127.0.0.1 with a certificate made for this run by the openssl
// command. Only clientSsl() trusts it. Every request is recorded and answered by the handler.
class HttpsTestServer {
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    // Listens on a free port; false with the reason in error().
    bool start();
    QString error() const { return error_; }
    QString baseUrl() const; // "https://127.0.0.1:<port>"
    QSslConfiguration clientSsl() const;

    void reply(CannedReply canned);
    void setHandler(std::function<CannedReply(const RecordedRequest &)> handler);
    const std::vector<RecordedRequest> &requests() const { return requests_; }
    // Runs the event loop until that many requests have been read.
    bool waitForRequests(size_t count, int timeoutMs = 5000) const;

private:
    void accept();
    void readFrom(QSslSocket *socket);

    struct Identity {
        QSslCertificate certificate;
        QSslKey key;
    };
    // Made once per test program.
    static const Identity *identity(QString *error);

    std::unique_ptr<QSslServer> server_;
    std::unique_ptr<QObject> context_;
    std::function<CannedReply(const RecordedRequest &)> handler_;
    std::vector<RecordedRequest> requests_;
    QString error_;
};

// Runs the event loop until done() holds or the time is up; whether it holds.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Runs the event loop until the future has finished or the time is up; the result, or none.
template <typename T>
std::optional<T> awaitWithin(QFuture<T> future, int timeoutMs = 5000) {
    if (!spinUntil([&] { return future.isFinished(); }, timeoutMs)) return std::nullopt;
    return future.result();
}
inline bool awaitWithin(QFuture<void> future, int timeoutMs = 5000) {
    return spinUntil([&] { return future.isFinished(); }, timeoutMs);
}

// The debug output lines written while alive.
class CapturedDebug {
public:
    CapturedDebug();
    ~CapturedDebug();
    QStringList lines() const;
    // The whole output joined by new lines (for "contains nowhere" checks).
    QString all() const { return lines().join(QLatin1Char('\n')); }

private:
    QtMessageHandler previous_;
};

} // namespace tillora::test
