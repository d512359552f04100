#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QString>

#include "kevra/future.h"
#include "utils/error_text.h"

namespace tillora {

// The reason a finished future failed, or none when it succeeded. Call it on a finished future
// (inside a continuation): on an unfinished one it blocks.
template <typename T>
std::optional<QString> failureOf(QFuture<T> future) {
    try {
        future.waitForFinished(); // rethrows a stored error
    } catch (...) {
        return errorText(std::current_exception());
    }
    if (future.isCanceled()) return QStringLiteral("cancelled");
    return std::nullopt;
}

// Runs an operation that returns a future but may throw before it has one (a read that fails,
// a record that does not decode): a throw becomes a failed future, so callers handle one path.
namespace detail {
template <typename Future>
struct FutureValue;
template <typename T>
struct FutureValue<QFuture<T>> {
    using type = T;
};
} // namespace detail

template <typename F>
auto attempt(F &&operation) -> decltype(std::forward<F>(operation)()) {
    using Future = decltype(std::forward<F>(operation)());
    using T = typename detail::FutureValue<std::decay_t<Future>>::type;
    try {
        return std::forward<F>(operation)();
    } catch (...) {
        return kevra::failedFuture<T>(std::current_exception());
    }
}

} // namespace tillora
