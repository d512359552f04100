#pragma once

#include <QColor>

#include "models/restaurant_table.h"

namespace tillora::table_colors {

// A table's status colour carries the status to the user: its name, chairs, order chip and icon
// are drawn in it, on the matching pale background.
QColor ink(TableStatus status);
QColor background(TableStatus status);

// The brand green: the selected section and the name chip of the table dialog.
QColor selected();
inline QColor chipGrey() { return QColor::fromRgba(0xFFE0E0E0); } // grey 300
inline QColor lineChipGrey() { return QColor::fromRgba(0xFFEEEEEE); } // grey 200
inline QColor editOrange() { return QColor::fromRgba(0xFFFF9800); }
inline QColor sectionBlue() { return QColor::fromRgba(0xFF2196F3); }
inline QColor reserveBlue() { return QColor::fromRgba(0xFF1976D2); } // blue 700
inline QColor closeRed() { return QColor::fromRgba(0xFFF44336); }

} // namespace tillora::table_colors
