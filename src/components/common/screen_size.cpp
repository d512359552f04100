/*
 * Picks the wide layout by the width of context's window, or of the main window when context is
 * null; it is false when neither window exists.
 */
#include "components/common/screen_size.h"

#include <QWidget>

#include "controllers/app_context.h"

namespace tillora {

bool isRectangularPos(const QWidget *context) {
    const QWidget *window = context ? context->window() : AppContext::instance().mainWindow();
    return window && window->width() > 1420;
}

} // namespace tillora
