#pragma once

#include <QColor>

#include "components/common/theme.h"
#include "models/restaurant_table.h"

namespace tillora::table_colors {

// A table's status colour carries the status to the user: its name, chairs, order chip and icon
// are drawn in it, on the matching pale background.
QColor ink(TableStatus status);
QColor background(TableStatus status);

// The brand green: the selected section and the name chip of the table dialog.
QColor selected();
inline QColor chipGrey() { return theme::quietFillStrong(); }
inline QColor lineChipGrey() { return theme::quietFill(); }
inline QColor editOrange() { return theme::notice(); }
inline QColor sectionBlue() { return theme::accentBlue(); }
inline QColor reserveBlue() { return theme::accentBlueDark(); }
inline QColor closeRed() { return theme::failure(); }

} // namespace tillora::table_colors
