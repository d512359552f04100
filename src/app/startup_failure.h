#pragma once

#include <exception>

#include <QString>

namespace tillora {

// What a person is told when start-up stops: "Tillora is already running." when another copy
// holds the box locks, otherwise the reason.
QString startupFailureMessage(const std::exception_ptr &error);

// Shows the message in a box on a real screen; on the offscreen and minimal platforms, where no
// one could close a box, it goes to stderr only.
void reportStartupFailure(const QString &message);

} // namespace tillora
