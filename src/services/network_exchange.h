#pragma once

#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>

namespace tillora {

// What came back for one request. A reply whose status says failure (a 404, a 500) still counts as
// delivered and keeps its body; only a failed connection or transfer leaves `delivered` false.
struct HttpExchange {
    bool delivered = false;
    int status = 0;     // the HTTP status; 0 when no reply came
    QByteArray body;    // the reply body, whatever the status
    QString failure;    // when not delivered: the kind of failure, without addresses or headers
};

// Sends one request on the calling thread's event loop. The request gets its own network access
// manager, so the caller need not outlive it. verb is "GET" or "POST".
// No redirect is followed: a reply that redirects is not delivered, its failure says so (the key, the
// secret and the body would otherwise go to wherever it points). A body larger than maxBodyBytes
// (when given) is refused as soon as it is announced or received, so it is never held whole.
QFuture<HttpExchange> sendRequest(QNetworkRequest request, const QByteArray &verb, const QByteArray &body = {},
                                  const std::optional<QSslConfiguration> &ssl = std::nullopt,
                                  std::optional<qint64> maxBodyBytes = std::nullopt);

// Sets a header whose value is outside text (a key, a credential); the one rule for every header
// value the program sends. False, and nothing set, when the value holds a control character,
// which would end the header line and start one of its own. An empty value is sent empty.
bool setHeaderValue(QNetworkRequest &request, const QByteArray &name, const QString &value);

} // namespace tillora
