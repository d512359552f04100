#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

#include <QString>

namespace tillora {

// Why a read failed, in the terms a screen can act on.
enum class ReadErrorKind {
    damaged,    // the bytes were read but do not form the record: a wrong kind, a missing field, bad text
    unreadable, // the file could not be read (an operating-system error, a file shorter than it was)
    locked,     // another program holds the box
    missing,    // the box is not open, or is already closed
};

// "damaged record", "unreadable file", "locked", "missing".
QString readErrorKindName(ReadErrorKind kind);

// A failed read: its kind, what was being read when the reader knows it (`staff "s1"`; often empty,
// the screen names its own data) and the reason as the store or the record gives it.
struct ReadError {
    ReadErrorKind kind = ReadErrorKind::unreadable;
    QString what;
    QString reason;

    // "<what>: <reason>", or the reason alone when what is empty.
    QString text() const { return what.isEmpty() ? reason : what + QStringLiteral(": ") + reason; }
    // As text(): list reads gave their error as text, and the callers that show it still take it so.
    operator QString() const { return text(); }
    bool operator==(const ReadError &) const = default;
};

// The one exception a read throws when it does not return a ReadResult. Its what() is the error's text.
class ReadFailure : public std::runtime_error {
public:
    explicit ReadFailure(ReadError error) : std::runtime_error(error.text().toStdString()), error_(std::move(error)) {}
    const ReadError &error() const noexcept { return error_; }

private:
    ReadError error_;
};

// The read error a caught failure stands for. A ReadFailure gives its own; the store's errors are sorted
// by what they say happened (a lock refused, a closed box, a short file, a frame that does not decode);
// anything else is an unreadable file with its message.
ReadError readErrorOf(std::exception_ptr failure);

// Runs a read and throws any failure of it as a ReadFailure, with `what` filled in when it was empty.
// A ReadFailure that needs nothing filled in goes on as it is (a RecordError stays one).
template <typename F>
auto readOrThrow(const QString &what, F &&read) -> decltype(std::forward<F>(read)()) {
    try {
        return std::forward<F>(read)();
    } catch (const ReadFailure &e) {
        if (what.isEmpty() || !e.error().what.isEmpty()) throw;
        ReadError error = e.error();
        error.what = what;
        throw ReadFailure(std::move(error));
    } catch (...) {
        ReadError error = readErrorOf(std::current_exception());
        if (error.what.isEmpty()) error.what = what;
        throw ReadFailure(std::move(error));
    }
}

} // namespace tillora
