#pragma once

#include <QColor>

namespace tillora {

// The brand colour, the one seed of the look; the palette and the shared style sheet derived from
// it are theme::palette() and theme::applicationSheet().
inline constexpr QRgb kBrandColor = 0xFF0D6646;

} // namespace tillora
