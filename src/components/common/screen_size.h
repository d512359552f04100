#pragma once

class QWidget;

namespace tillora {

// True when the window of context (the main window when null) is wider than 1420 pixels.
bool isRectangularPos(const QWidget *context = nullptr);

} // namespace tillora
