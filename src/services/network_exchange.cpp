#include "services/network_exchange.h"

#include <memory>

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>

namespace tillora {

namespace {

// Errors that Qt raises for a reply that did arrive but whose status is not a success.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

// The error's name only: Qt's own error texts may hold the address.
QString failureName(QNetworkReply::NetworkError error) {
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(error));
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError %1").arg(int(error));
}

} // namespace

QFuture<HttpExchange> sendRequest(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                                  const std::optional<QSslConfiguration> &ssl) {
    auto promise = std::make_shared<QPromise<HttpExchange>>();
    promise->start();
    QFuture<HttpExchange> future = promise->future();
    if (ssl) request.setSslConfiguration(*ssl);
    auto *manager = new QNetworkAccessManager;
    QNetworkReply *reply = verb == "POST" ? manager->post(request, body) : manager->get(request);
    QObject::connect(reply, &QNetworkReply::finished, manager, [promise, reply, manager] {
        HttpExchange exchange;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        exchange.status = status.isValid() ? status.toInt() : 0;
        exchange.body = reply->readAll();
        const QNetworkReply::NetworkError error = reply->error();
        exchange.delivered = error == QNetworkReply::NoError || (exchange.status != 0 && isStatusError(error));
        if (!exchange.delivered) exchange.failure = failureName(error);
        promise->addResult(exchange);
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return future;
}

} // namespace tillora
