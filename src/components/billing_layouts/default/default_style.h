#pragma once

#include <QColor>

namespace tillora::default_style {

// Shades of the default counter layout.
inline QColor shade() { return QColor::fromRgba(0xFFF2F4F3); }         // every second cart row
inline QColor panel() { return QColor::fromRgba(0xFFFFFFFF); }         // cards
inline QColor chosenChip() { return QColor::fromRgba(0xFF8E1B1B); }    // the chosen order type
inline QColor customerFill() { return QColor::fromRgba(0xFFE3F4E6); }  // a chosen customer
inline QColor customerText() { return QColor::fromRgba(0xFF2E7D32); }
inline QColor saveGreen() { return QColor::fromRgba(0xFF2E7D32); }     // "Save Order", "Saved Orders"

} // namespace tillora::default_style
