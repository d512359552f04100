/*
 * Runs a local HTTPS server for tests that records each request and answers it with a canned
 * reply. identity() makes a self-signed certificate with openssl once per process; start() listens
 * on a free localhost port, and accept() routes each connection's data to readFrom(), which
 * gathers bytes until head and body are in, records the request, asks the handler for a reply and
 * closes the connection. spinUntil() drives the event loop so tests can wait on requests_, and
 * CapturedDebug swaps Qt's message handler to collect debug messages.
 */
#include "support/https_test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace tillora::test {

namespace {

// Bytes read so far on one connection.
const char *kBufferProperty = "tilloraRequestBuffer";

// Any status not listed is sent with the phrase "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// readFrom() stores header names in lower case, so the asked name is lowered too; header() gives
// the first match, or empty when none.
bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key == name.toLower()) return true;
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key == name.toLower()) return value;
    return {};
}

// WaitForMoreEvents blocks until something arrives, so the 20 ms timer is what lets an expired
// deadline be noticed; the result is done() as it stands at the end.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the wait below now and then, so the deadline is seen
    tick.start(20);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

const HttpsTestServer::Identity *HttpsTestServer::identity(QString *error) {
    static std::optional<Identity> made;
    static QString failure;
    static bool tried = false;
    // tried is set before the attempt, so a failure is also made only once and later calls get the
    // same null result and message.
    if (!tried) {
        tried = true;
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
            failure = QStringLiteral("openssl could not make a certificate: ") + QString::fromLocal8Bit(openssl.readAll()) +
                      openssl.errorString();
        } else {
            QFile certFile(cert), keyFile(key);
            // Open results are not checked here; an unreadable file leaves a null certificate or
            // key, which the check below reports.
            certFile.open(QIODevice::ReadOnly);
            keyFile.open(QIODevice::ReadOnly);
            Identity identity{QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
            if (identity.certificate.isNull() || identity.key.isNull())
                failure = QStringLiteral("the certificate made by openssl does not load");
            else
                made = identity;
        }
    }
    if (!made && error) *error = failure;
    return made ? &*made : nullptr;
}

HttpsTestServer::HttpsTestServer() : context_(std::make_unique<QObject>()) {
    // Until reply() or setHandler() is called, every request gets 200 with a small success JSON.
    handler_ = [](const RecordedRequest &) { return CannedReply::json(200, R"({"success": true})"); };
}

HttpsTestServer::~HttpsTestServer() {
    // context_ parents the sockets and scopes every connection that captures this, so deleting it
    // first ends those callbacks before the server is destroyed.
    context_.reset(); // drops the connections' handlers before the server goes
    server_.reset();
}

bool HttpsTestServer::start() {
    if (!QSslSocket::supportsSsl()) {
        error_ = QStringLiteral("no TLS backend");
        return false;
    }
    const Identity *id = identity(&error_);
    if (!id) return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(id->certificate);
    config.setPrivateKey(id->key);
    // The server does not ask the client for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_ = std::make_unique<QSslServer>();
    server_->setSslConfiguration(config);
    // context_ as the receiver means this connection goes when context_ is deleted.
    QObject::connect(server_.get(), &QSslServer::pendingConnectionAvailable, context_.get(), [this] { accept(); });
    // Port 0 lets the system choose; baseUrl() reads the chosen port afterwards.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        error_ = server_->errorString();
        return false;
    }
    return true;
}

QString HttpsTestServer::baseUrl() const {
    // Before a successful start() the URL carries port 0.
    return QStringLiteral("https://127.0.0.1:%1").arg(server_ ? server_->serverPort() : 0);
}

QSslConfiguration HttpsTestServer::clientSsl() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const Identity *id = identity(nullptr);
    // Only the generated certificate is trusted; when no identity could be made the list is empty.
    config.setCaCertificates(id ? QList<QSslCertificate>{id->certificate} : QList<QSslCertificate>{});
    return config;
}

void HttpsTestServer::reply(CannedReply canned) {
    // The reply is captured by value and given for every request from now on.
    handler_ = [canned](const RecordedRequest &) { return canned; };
}

void HttpsTestServer::setHandler(std::function<CannedReply(const RecordedRequest &)> handler) {
    handler_ = std::move(handler);
}

bool HttpsTestServer::waitForRequests(size_t count, int timeoutMs) const {
    // The count covers every request recorded since start, not only new ones.
    return spinUntil([&] { return requests_.size() >= count; }, timeoutMs);
}

void HttpsTestServer::accept() {
    while (server_->hasPendingConnections()) {
        // Connections that are not QSslSocket are skipped and stay with the server.
        auto *socket = qobject_cast<QSslSocket *>(server_->nextPendingConnection());
        if (!socket) continue;
        socket->setParent(context_.get());
        QObject::connect(socket, &QSslSocket::readyRead, context_.get(), [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Data that arrived before readyRead was connected is read at once.
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void HttpsTestServer::readFrom(QSslSocket *socket) {
    // Bytes of a partly received request are kept on the socket itself between readyRead calls.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(kBufferProperty, buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    RecordedRequest request;
    // Lines split on '\n' and are trimmed, which also drops each '\r'.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // A start line "POST /api HTTP/1.1" gives method POST and path /api.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // A missing or unreadable Content-Length means no body; with repeats the last one counts.
        if (name == "content-length") length = value.toLongLong();
    }
    // With the head ending at 100 and a length of 20, at least 124 bytes must be buffered.
    if (buffer.size() < headEnd + 4 + length) return; // the body is still coming
    request.body = buffer.mid(headEnd + 4, length);
    // The buffer is reset once a request is whole, and bytes beyond its body are dropped with it.
    socket->setProperty(kBufferProperty, QByteArray());
    requests_.push_back(request);

    const CannedReply canned = handler_(request);
    if (canned.dropWithoutReply) {
        socket->disconnectFromHost();
        return;
    }
    // closeMidBody sends half the body while Content-Length still gives the full size, so the
    // client sees the connection close early.
    const QByteArray sent = canned.closeMidBody ? canned.body.left(canned.body.size() / 2) : canned.body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(canned.status) + ' ' + reasonPhrase(canned.status) + "\r\n";
    head += "Content-Type: " + canned.contentType + "\r\n";
    if (canned.announceLength) head += "Content-Length: " + QByteArray::number(canned.body.size()) + "\r\n";
    for (const auto &[name, value] : canned.headers) head += name + ": " + value + "\r\n";
    // Each connection carries one request: the reply says close and the socket is closed after the
    // flush.
    head += "Connection: close\r\n\r\n";
    socket->write(head + sent);
    socket->flush();
    socket->disconnectFromHost();
}

namespace {
// The handler is a lambda without captures, so it reaches the collected lines through these
// globals, guarded by this mutex.
QMutex debugMutex;
QStringList &debugLines() {
    static QStringList lines;
    return lines;
}
} // namespace

CapturedDebug::CapturedDebug() {
    {
        QMutexLocker lock(&debugMutex);
        debugLines().clear();
    }
    // Only debug messages are kept; other types are neither kept nor passed to the previous
    // handler.
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg) return;
        QMutexLocker lock(&debugMutex);
        debugLines() << message;
    });
}

// Restores whichever handler was installed before this object.
CapturedDebug::~CapturedDebug() { qInstallMessageHandler(previous_); }

QStringList CapturedDebug::lines() const {
    QMutexLocker lock(&debugMutex);
    // A copy is returned under the lock, so callers never touch the shared list.
    return debugLines();
}

} // namespace tillora::test
