#pragma once

#include <exception>
#include <optional>

#include <QFuture>
#include <QString>

namespace tillora {

// The reason a finished future failed, or none when it succeeded.
template <typename T>
std::optional<QString> failureOf(QFuture<T> future) {
    try {
        future.waitForFinished(); // rethrows a stored error
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    if (future.isCanceled()) return QStringLiteral("cancelled");
    return std::nullopt;
}

} // namespace tillora
