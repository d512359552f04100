#include "components/common/theme.h"

#include <algorithm>
#include <cmath>

namespace tillora::theme {

QFont displayFont(double pixelSize, int weight) {
    QFont font(displayFamily());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

QString css(const QColor &color) {
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

} // namespace tillora::theme
