#include "services/network_exchange.h"

#include <algorithm>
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
                                  const std::optional<QSslConfiguration> &ssl, std::optional<qint64> maxBodyBytes) {
    auto promise = std::make_shared<QPromise<HttpExchange>>();
    promise->start();
    QFuture<HttpExchange> future = promise->future();
    if (ssl) request.setSslConfiguration(*ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto *manager = new QNetworkAccessManager;
    QNetworkReply *reply = verb == "POST" ? manager->post(request, body) : manager->get(request);
    auto received = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    if (maxBodyBytes) {
        const qint64 cap = *maxBodyBytes;
        const auto refuse = [reply, tooLarge] {
            *tooLarge = true;
            reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, manager, [reply, cap, refuse] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > cap) refuse();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, manager, [reply, cap, received, tooLarge, refuse] {
            if (*tooLarge) return;
            *received += reply->readAll();
            if (received->size() > cap) {
                received->clear();
                refuse();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, manager, [promise, reply, manager, received, tooLarge, maxBodyBytes] {
        HttpExchange exchange;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        exchange.status = status.isValid() ? status.toInt() : 0;
        const QNetworkReply::NetworkError error = reply->error();
        const bool redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid() ||
                              (exchange.status >= 300 && exchange.status < 400);
        if (*tooLarge) {
            exchange.failure = QStringLiteral("the reply is larger than %1 bytes").arg(*maxBodyBytes);
        } else if (redirect) {
            // Named by its status only: the target is an address.
            exchange.failure = QStringLiteral("the reply redirects (status %1); redirects are not followed").arg(exchange.status);
        } else {
            exchange.body = *received + reply->readAll();
            exchange.delivered = error == QNetworkReply::NoError || (exchange.status != 0 && isStatusError(error));
            if (!exchange.delivered) exchange.failure = failureName(error);
        }
        promise->addResult(exchange);
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return future;
}

bool holdsControlCharacter(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace tillora
