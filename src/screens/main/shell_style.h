#pragma once

#include <QString>

class QWidget;

namespace tillora::shell {

// The brand colour with the given alpha (0..255), as a style-sheet colour.
QString brandRgba(int alpha);

// The top logo "assets/images/top-logo.png" at the given height; the wordmark when the picture is missing.
QWidget *logoPicture(int height, QWidget *parent = nullptr);

} // namespace tillora::shell
