#pragma once

#include <QString>

namespace tillora {

// The three kinds of message a screen shows, as snack pills at the bottom of the main window (queued
// after the one before). Severity is chosen by the function, never by a colour at the call site.

// Red, with the error icon: an action failed.
void showFailure(const QString &message);
// Orange, with the info icon: nothing failed, but the user should know (a missing printer, a wait).
void showNotice(const QString &message);
// Green, with the check icon: an action completed.
void showSuccess(const QString &message);

// "<what failed>: <reason>" as one red message.
void showFailure(const QString &what, const QString &reason);

} // namespace tillora
