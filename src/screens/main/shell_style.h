#pragma once

#include <QString>

class QImage;
class QWidget;

namespace tillora::shell {

// The top logo "assets/images/top-logo.png" at the given height; the wordmark when the picture is missing.
QWidget *logoPicture(int height, QWidget *parent = nullptr);

// The top logo as decoded, once for the program; a null image when the picture is missing. Safe on
// any thread: the start decodes it on a worker before its first window needs it.
const QImage &logoImage();

} // namespace tillora::shell
