/*
 * Routes a message to the main window's SnackMessenger. An invalid colour is replaced by the
 * success colour, and a null icon by a check-circle.
 */
#include "components/common/snack.h"

#include <QDebug>

#include "components/common/icons.h"
#include "components/common/snack_messenger.h"
#include "controllers/app_context.h"

namespace tillora {

void snack(const QString &message, const SnackOptions &options) {
    QWidget *window = AppContext::instance().mainWindow();
    // With no main window, the message is only written to the debug log and then dropped.
    if (!window) {
        qDebug().noquote() << "snack without a main window:" << message;
        return;
    }
    SnackMessenger::of(window)->show(message, options.color.isValid() ? options.color : theme::success(),
                                     options.icon.isNull() ? icons::checkCircle() : options.icon);
}

} // namespace tillora
