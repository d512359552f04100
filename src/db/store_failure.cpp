/*
 * Sorts the exception of a failed write into one of a few causes and turns each cause into a plain
 * sentence for the people at the till, while the error's technical text goes to the log. causeOf
 * rethrows the exception and matches its type, and for file system errors also its OS error code.
 * isFileWriteFailure and both message functions branch on that cause, so adding a cause means
 * deciding its place in each of them.
 */
#include "db/store_failure.h"

#include <cerrno>
#include <stdexcept>

#include <QDebug>

#include "kevra/error.h"
#include "models/record.h"
#include "utils/error_text.h"

namespace tillora {

namespace {

enum class Cause { diskFull, inUse, notWritable, io, storeClosed, unreadable, refusal, other };

// The first handler that matches wins, so moving a handler above another can change the cause
// given to an exception both would match. The refusal out-parameter is written only for a
// std::out_of_range and is left untouched otherwise.
Cause causeOf(std::exception_ptr error, QString *refusal = nullptr) {
    try {
        std::rethrow_exception(error);
    } catch (const kevra::FileSystemError &e) {
        // Space and size limits count as a full disk, lock and busy codes as a file in use, and
        // permission and read-only codes as a folder that cannot be written; any other code, for
        // example EIO, is a plain input/output failure.
        switch (e.osError()) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return Cause::diskFull;
        case EWOULDBLOCK:
        case EBUSY:
        case ETXTBSY: return Cause::inUse;
        case EACCES:
        case EPERM:
        case EROFS: return Cause::notWritable;
        default: return Cause::io;
        }
    } catch (const kevra::KevraError &) {
        return Cause::storeClosed;
    } catch (const RecordError &) {
        return Cause::unreadable;
    } catch (const ReadFailure &e) {
        // A read the write depends on failed, told by its kind.
        switch (e.error().kind) {
        case ReadErrorKind::missing: return Cause::storeClosed;
        case ReadErrorKind::locked: return Cause::inUse;
        case ReadErrorKind::damaged:
        case ReadErrorKind::unreadable: return Cause::unreadable;
        }
        // Reached only for a kind outside the four named ones, since the switch has no default.
        return Cause::other;
    } catch (const std::out_of_range &e) {
        // The operations' own refusals (an amount out of range) are written for people.
        if (refusal) *refusal = QString::fromUtf8(e.what());
        return Cause::refusal;
    } catch (...) {
        return Cause::other;
    }
}

// Upper-cases only the first character, for example "press Pay again" becomes "Press Pay again",
// so a retry text can open its own sentence; an empty text is returned as it is.
QString capitalized(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

} // namespace

// True for the four file system causes only; a closed store, an unreadable record, a refusal or an
// unknown error gives false.
bool isFileWriteFailure(std::exception_ptr error) {
    const Cause cause = causeOf(error);
    return cause == Cause::diskFull || cause == Cause::inUse || cause == Cause::notWritable || cause == Cause::io;
}

QString notStoredMessage(std::exception_ptr error, const QString &notDone, const QString &retry) {
    qWarning("%s: %s", qPrintable(capitalized(notDone)), qPrintable(errorText(error)));
    QString refusal;
    const QString &notStored = notDone;
    switch (causeOf(error, &refusal)) {
    case Cause::diskFull:
        return QStringLiteral("The disk is full: %1. Free some space and %2.").arg(notStored, retry);
    case Cause::inUse:
        return QStringLiteral("A file of the till is in use: %1. Wait a moment and %2.").arg(notStored, retry);
    case Cause::notWritable:
        return QStringLiteral("The till's data folder cannot be written: %1. Check the folder's permissions and %2.")
            .arg(notStored, retry);
    case Cause::io:
        // Here retry opens a new sentence and so is capitalized; in the cases above it follows
        // "and".
        return QStringLiteral("The disk could not be written: %1. %2.").arg(notStored, capitalized(retry));
    case Cause::storeClosed:
        return QStringLiteral("The till's data is not open: %1. Restart the till and %2.").arg(notStored, retry);
    case Cause::unreadable:
        return QStringLiteral("A stored record could not be read: %1.").arg(notStored);
    // The refusal's own what() text is returned as it is, without notDone or retry.
    case Cause::refusal: return refusal;
    case Cause::other: break;
    }
    return QStringLiteral("Something went wrong: %1. %2.").arg(notStored, capitalized(retry));
}

QString storedButMessage(std::exception_ptr error, const QString &stored) {
    qWarning("%s, but a write failed: %s", qPrintable(stored), qPrintable(errorText(error)));
    // Only three causes get their own wording; every other cause, storeClosed and refusal among
    // them, falls through to the input/output text.
    switch (causeOf(error)) {
    case Cause::diskFull: return QStringLiteral("%1, but the disk is full: free space soon").arg(stored);
    case Cause::inUse: return QStringLiteral("%1, but a file of the till is in use: it is written again shortly").arg(stored);
    case Cause::notWritable:
        return QStringLiteral("%1, but the till's data folder cannot be written: check its permissions soon").arg(stored);
    default: break;
    }
    return QStringLiteral("%1, but the disk could not be written: it is written again shortly").arg(stored);
}

} // namespace tillora
