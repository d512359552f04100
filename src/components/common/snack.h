#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "components/common/theme.h"

namespace tillora {

struct SnackOptions {
    QColor color = theme::success(); // red for failures, orange for notices
    QIcon icon;                      // a check-circle when none
};

// Shows a message pill at the bottom of the main window for 1500 ms, after the messages before it.
// Safe to call from a screen that is about to go away.
void snack(const QString &message, const SnackOptions &options = {});

} // namespace tillora
