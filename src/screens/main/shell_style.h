#pragma once

#include <QString>

class QWidget;

namespace tillora::shell {

// The top logo "assets/images/top-logo.png" at the given height; the wordmark when the picture is missing.
QWidget *logoPicture(int height, QWidget *parent = nullptr);

} // namespace tillora::shell
