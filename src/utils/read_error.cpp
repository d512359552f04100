/*
 * Turns a caught failure into a ReadError. readErrorOf rethrows the failure so a handler can be
 * picked by its type, and a ReadFailure keeps its own error. The store's errors are sorted into
 * kinds by message prefix (kindOfStoreError) or by OS error number (kindOfFileError). Every error
 * built here leaves what empty, so the caller can name what it was reading.
 */
#include "utils/read_error.h"

#include <cerrno>

#include "kevra/error.h"
#include "utils/error_text.h"

namespace tillora {

QString readErrorKindName(ReadErrorKind kind) {
    switch (kind) {
    case ReadErrorKind::damaged: return QStringLiteral("damaged record");
    case ReadErrorKind::unreadable: return QStringLiteral("unreadable file");
    case ReadErrorKind::locked: return QStringLiteral("locked");
    case ReadErrorKind::missing: return QStringLiteral("missing");
    }
    // Reached only for a value outside the four enumerators; it gives an empty name.
    return {};
}

namespace {

// The store's own messages for a box that is not there and for a file that lost bytes; its other
// errors on a read are frames or values that do not decode.
ReadErrorKind kindOfStoreError(const QString &message) {
    // Matched by prefix, so "Box not found: bstaff" reads as missing; a message matching none of
    // these prefixes counts as damaged.
    for (const char *closed : {"Box has already been closed", "Box not found", "You need to initialize Kevra"})
        if (message.startsWith(QLatin1String(closed))) return ReadErrorKind::missing;
    if (message.startsWith(QLatin1String("Could not read a value: the box file is shorter")))
        return ReadErrorKind::unreadable;
    return ReadErrorKind::damaged;
}

ReadErrorKind kindOfFileError(const kevra::FileSystemError &e) {
    // Both numbers are checked because a refused non-blocking lock may report either one.
    if (e.osError() == EWOULDBLOCK || e.osError() == EAGAIN) return ReadErrorKind::locked;
    if (e.osError() == ENOENT) return ReadErrorKind::missing;
    return ReadErrorKind::unreadable;
}

} // namespace

ReadError readErrorOf(std::exception_ptr failure) {
    try {
        // Rethrowing is the only way to reach the exception's type from an exception_ptr.
        std::rethrow_exception(failure);
    } catch (const ReadFailure &e) {
        return e.error();
    } catch (const kevra::KevraError &e) {
        return {kindOfStoreError(e.message()), {}, e.toString()};
    } catch (const kevra::FileSystemError &e) {
        return {kindOfFileError(e), {}, e.message()};
    } catch (const kevra::FormatError &e) {
        return {ReadErrorKind::damaged, {}, e.message()};
    } catch (const kevra::RangeError &e) {
        return {ReadErrorKind::damaged, {}, e.message()};
    } catch (const kevra::TypeError &e) {
        return {ReadErrorKind::damaged, {}, e.message()};
    } catch (...) {
        return {ReadErrorKind::unreadable, {}, errorText(std::current_exception())};
    }
}

} // namespace tillora
