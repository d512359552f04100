#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QString>

#include "utils/read_error.h"

namespace tillora {

// What a screen got when it read its data: the value, or why it could not be read. An empty list in
// `value` means "nothing stored"; a failure is never turned into an empty list.
template <typename T>
struct ReadResult {
    std::optional<T> value;
    ReadError error; // set when value is empty

    bool ok() const { return value.has_value(); }
    // The value, or the failure thrown again as a ReadFailure that keeps its kind: for a read that
    // is one step of a larger read.
    T valueOrThrow() && {
        if (!value) throw ReadFailure(error);
        return std::move(*value);
    }
};

// Runs a synchronous read and keeps its failure as a value.
template <typename F>
auto readOrError(F &&read) -> ReadResult<std::invoke_result_t<F>> {
    try {
        return {std::forward<F>(read)(), {}};
    } catch (...) {
        return {std::nullopt, readErrorOf(std::current_exception())};
    }
}

// Runs a synchronous list read and keeps the elements `keep` accepts, in list order; a failed read
// is kept as a value, as with readOrError.
template <typename F, typename Keep>
auto readWhere(F &&read, Keep &&keep) -> ReadResult<std::invoke_result_t<F>> {
    return readOrError([&] {
        std::invoke_result_t<F> kept;
        for (auto &item : std::forward<F>(read)())
            if (keep(std::as_const(item))) kept.push_back(std::move(item));
        return kept;
    });
}

// "Could not read <what>: <reason>", the one text a screen shows when its data cannot be read.
inline QString readFailureText(const QString &what, const QString &reason) {
    return QStringLiteral("Could not read %1: %2").arg(what, reason);
}

} // namespace tillora
