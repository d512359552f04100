/*
 * A back-office client. Each request turns into a QNetworkRequest on the https base address, with
 * the API key and, when asked, the terminal secret as headers. The request goes through
 * sendRequest, and its exchange becomes a BackOfficeReply. post and get keep only the JSON, while
 * postForReply also keeps the transport failure. A refusal before sending is logged and comes back
 * as an empty reply, with no JSON and no failure text.
 */
#include "services/tillora_http_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QUrl>

#include "configs/main_db.h"
#include "kevra/future.h"
#include "services/network_exchange.h"
#include "utils/outside_text.h"

namespace tillora {

namespace {

// The empty reply, which means nothing was sent.
QFuture<BackOfficeReply> none() { return kevra::readyFuture<BackOfficeReply>({}); }

JsonReply jsonOf(const BackOfficeReply &reply) { return reply.json; }

// The space is kept out of the percent-encoding and then swapped for "+": "a b+c" becomes
// "a+b%2Bc".
QByteArray encodeComponent(const QString &text) {
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
    encoded.replace(' ', '+');
    return encoded;
}

} // namespace

TilloraHttpService::TilloraHttpService(QString baseUrl, QString apiKey, std::optional<QSslConfiguration> ssl)
    : baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), ssl_(std::move(ssl)) {}

TilloraHttpService::TilloraHttpService(const BackOfficeConfig &config)
    : TilloraHttpService(config.backOfficeUrl, config.apiKey, config.ssl) {}

QByteArray TilloraHttpService::formEncode(const FormFields &fields) {
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // The separator goes only between pairs; no fields gives an empty body.
        if (!body.isEmpty()) body += '&';
        body += encodeComponent(name) + '=' + encodeComponent(value);
    }
    return body;
}

JsonReply TilloraHttpService::decodeJson(const QByteArray &body, QString *complaint) {
    // Wrapped in an array so a reply that is a bare text or number decodes too.
    QJsonParseError error;
    // Example: the body "ok", with quotes, reads as ["ok"] and gives "ok". The body 1,2 gives two
    // values, and an empty body gives none; both are refused as not one JSON value.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        if (complaint)
            *complaint = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not one JSON value");
        return std::nullopt;
    }
    return doc.array().at(0);
}

QFuture<JsonReply> TilloraHttpService::post(const QString &path, const FormFields &fields, bool includeSecret) const {
    return postForReply(path, fields, includeSecret).then(jsonOf);
}

QFuture<BackOfficeReply> TilloraHttpService::postForReply(const QString &path, const FormFields &fields,
                                                          bool includeSecret) const {
    return send("Post Error: ", "POST", path, formEncode(fields), includeSecret);
}

QFuture<JsonReply> TilloraHttpService::get(const QString &path) const {
    // GETs always carry the secret and no body.
    return send("Get Error: ", "GET", path, {}, true).then(jsonOf);
}

QFuture<BackOfficeReply> TilloraHttpService::send(const char *label, const QByteArray &verb, const QString &path,
                                            const QByteArray &body, bool includeSecret) const {
    const QString prefix = QString::fromLatin1(label);
    if (!isHttpsAddress(baseUrl_)) {
        qDebug().noquote() << prefix + QStringLiteral("the back-office address is not an https address; nothing was sent");
        return none();
    }
    QString base = baseUrl_;
    // One trailing slash is dropped, so a base ending in "/api/" with "pos/sales/report" still
    // gives a single slash between them.
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const auto refused = [&prefix](const char *what) {
        qDebug().noquote() << prefix + QStringLiteral("the %1 holds a control character; nothing was sent").arg(QLatin1String(what));
        return none();
    };
    QNetworkRequest request{QUrl(base + QLatin1Char('/') + path)};
    // A false result from setHeaderValue refuses the request before anything is sent.
    if (!setHeaderValue(request, "x-api-key", apiKey_)) return refused("api key");
    if (includeSecret) {
        std::optional<QString> secret;
        try {
            secret = MainDB::deviceSecret();
        } catch (const std::exception &e) {
            qDebug().noquote() << prefix + QStringLiteral("the terminal credential is unreadable: ") +
                                      escapedForDebug(QString::fromUtf8(e.what()));
            return none();
        }
        // A secret that is absent goes to setHeaderValue as empty text.
        if (!setHeaderValue(request, "x-secret", secret.value_or(QString()))) return refused("terminal credential");
    }
    if (verb == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded; charset=utf-8"));

    return sendRequest(request, verb, body, ssl_, kMaxReplyBytes).then([prefix](const HttpExchange &exchange) -> BackOfficeReply {
        // Not delivered: no JSON, with the transport's reason as the failure.
        if (!exchange.delivered) {
            qDebug().noquote() << prefix + exchange.failure;
            return {std::nullopt, exchange.failure};
        }
        QString complaint;
        JsonReply reply = decodeJson(exchange.body, &complaint);
        // A body that is not JSON gives an empty reply with no failure, the same as nothing sent.
        if (!reply) {
            qDebug().noquote() << prefix + QStringLiteral("the reply (status %1) is not JSON: ").arg(exchange.status) + complaint;
            return {};
        }
        // Any status still returns the decoded JSON; a non-200 body is also logged, escaped.
        if (exchange.status != 200) qDebug().noquote() << escapedForDebug(QString::fromUtf8(exchange.body));
        return {reply, {}};
    });
}

} // namespace tillora
