/*
 * Turns a failed start into one line of text and shows it: startupFailureMessage rethrows the
 * captured exception and chooses the wording by its type, and reportStartupFailure always writes
 * that text to stderr before any box.
 */
#include "app/startup_failure.h"

#include <cerrno>
#include <cstdio>

#include <QGuiApplication>
#include <QMessageBox>

#include "kevra/error.h"

namespace tillora {

QString startupFailureMessage(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const kevra::FileSystemError &e) {
        // EWOULDBLOCK or EAGAIN from a file-system error is read as the box locks being held by
        // another copy, so it gets its own sentence instead of a reason.
        if (e.osError() == EWOULDBLOCK || e.osError() == EAGAIN) return QStringLiteral("Tillora is already running.");
        return QStringLiteral("Tillora could not start: %1").arg(e.message());
    } catch (const kevra::KevraError &e) {
        return QStringLiteral("Tillora could not start: %1").arg(e.toString());
    } catch (const std::exception &e) {
        return QStringLiteral("Tillora could not start: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("Tillora could not start: unknown error");
    }
}

void reportStartupFailure(const QString &message) {
    // The text is written and flushed before the box, so it reaches stderr even while the box
    // waits to be closed or when none is shown.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox::critical(nullptr, QStringLiteral("Tillora"), message);
}

} // namespace tillora
