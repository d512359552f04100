#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QJsonValue>
#include <QSslConfiguration>
#include <QString>

#include "services/back_office_config.h"

namespace tillora {

// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<QString, QString>>;
// A decoded JSON reply of any kind (object, array, text, number, ...), or none.
using JsonReply = std::optional<QJsonValue>;

// What one request came to.
struct BackOfficeReply {
    JsonReply json;
    // Why no reply came back for a request that went out: the connection failed or ended, or the
    // reply was refused (too large, a redirect). Empty when a reply came, also one that is no JSON,
    // and when nothing was sent.
    QString failure;
};

// A back-office reply larger than this is refused as it arrives, never held whole (as downloads are).
inline constexpr qint64 kMaxReplyBytes = 5 * 1024 * 1024;

// The client of the back-office API: every request carries "x-api-key"; GETs and the POSTs that ask
// for it also carry "x-secret", the terminal's credential. Only https base addresses are used.
// Failures come back as none with one debug line that names neither an address nor a header.
// A POST goes out at most once: when the connection ends before a reply, it is not sent again.
class TilloraHttpService {
public:
    TilloraHttpService(QString baseUrl, QString apiKey, std::optional<QSslConfiguration> ssl = std::nullopt);
    explicit TilloraHttpService(const BackOfficeConfig &config);

    // POSTs the fields form-encoded to base + "/" + path; the reply decoded as JSON whatever the
    // status (a non-200 reply's body also goes to the debug output), or none.
    QFuture<JsonReply> post(const QString &path, const FormFields &fields, bool includeSecret = false) const;
    // The same, with the reason when the request went out and no reply came back.
    QFuture<BackOfficeReply> postForReply(const QString &path, const FormFields &fields, bool includeSecret = false) const;
    // GETs base + "/" + path; the reply decoded as JSON whatever the status, or none.
    QFuture<JsonReply> get(const QString &path) const;

    // application/x-www-form-urlencoded in UTF-8: "+" for a space, every other character but
    // letters, digits and "-._~" percent-encoded (so a "+" in a value arrives as a plus).
    static QByteArray formEncode(const FormFields &fields);
    // The body as one JSON value of any kind; none with the parser's complaint when it is not JSON.
    static JsonReply decodeJson(const QByteArray &body, QString *complaint = nullptr);

private:
    QFuture<BackOfficeReply> send(const char *label, const QByteArray &verb, const QString &path, const QByteArray &body,
                            bool includeSecret) const;

    QString baseUrl_;
    QString apiKey_;
    std::optional<QSslConfiguration> ssl_;
};

} // namespace tillora
