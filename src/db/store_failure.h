#pragma once

#include <exception>
#include <optional>

#include <QFuture>
#include <QString>

#include "kevra/future.h"

// What a failed write says to the people at the till: what happened and what to do, in plain words.
// The technical text (the error, its path) goes to the log, never into these texts.
namespace tillora {

// Whether the file system refused a write for a reason that can pass: a full disk, a file in use,
// a folder that cannot be written, an input/output error. Such a write is tried again.
bool isFileWriteFailure(std::exception_ptr error);

// Nothing was stored. notDone "the sale was not stored", retry "press Pay again":
// "The disk is full: the sale was not stored. Free some space and press Pay again."
// A refusal meant for people (a balance out of range) is its own text.
QString notStoredMessage(std::exception_ptr error, const QString &notDone, const QString &retry);

// The operation is stored, a write after it failed and is finished later. stored "The sale is stored":
// "The sale is stored, but the disk is full: free space soon"
QString storedButMessage(std::exception_ptr error, const QString &stored);

// notStoredMessage for a finished future that failed; none when it succeeded.
template <typename T>
std::optional<QString> notStoredFailure(const QFuture<T> &done, const QString &notDone, const QString &retry) {
    const std::exception_ptr error = kevra::exceptionOf(done);
    if (!error) return std::nullopt;
    return notStoredMessage(error, notDone, retry);
}

} // namespace tillora
