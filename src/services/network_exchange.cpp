#include "services/network_exchange.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <QIODevice>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "kevra/future.h"
#include "utils/outside_text.h"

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
    if (error == QNetworkReply::ContentReSendError)
        return QStringLiteral("the connection ended without a reply; the request is not sent again");
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(error));
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError %1").arg(int(error));
}

// A request body that can be read through once. When the server closes the connection after
// reading a request, Qt sends the request again on a new connection (up to three times); it
// first winds the body back, and a body that refuses fails the request with ContentReSendError
// instead. A POST is not safe to repeat: the server may have acted on it already. (Not a QBuffer:
// Qt reads a QBuffer's bytes directly and rewinds them itself.)
class BodySentOnce final : public QIODevice {
public:
    BodySentOnce(QByteArray bytes, QObject *parent) : QIODevice(parent), bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    bool seek(qint64 position) override {
        if (readFrom_ && position != pos()) return false;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, bytes_.size() - pos());
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.constData() + pos(), static_cast<size_t>(n));
        readFrom_ = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    bool readFrom_ = false;
};

} // namespace

QFuture<HttpExchange> sendRequest(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                                  const std::optional<QSslConfiguration> &ssl, std::optional<qint64> maxBodyBytes) {
    kevra::Completion<HttpExchange> done;
    if (ssl) request.setSslConfiguration(*ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto *manager = new QNetworkAccessManager;
    QNetworkReply *reply = verb == "POST" ? manager->post(request, new BodySentOnce(body, manager)) : manager->get(request);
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
    QObject::connect(reply, &QNetworkReply::finished, manager, [done, reply, manager, received, tooLarge, maxBodyBytes] {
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
        done.succeed(exchange);
        reply->deleteLater();
        manager->deleteLater();
    });
    return done.future();
}

bool setHeaderValue(QNetworkRequest &request, const QByteArray &name, const QString &value) {
    if (holdsControlCharacter(value)) return false;
    const QByteArray bytes = value.toUtf8();
    request.setRawHeader(name, bytes.isNull() ? QByteArray("") : bytes); // a null value would drop the header
    return true;
}

} // namespace tillora
