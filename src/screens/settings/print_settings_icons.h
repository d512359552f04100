#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "components/common/theme.h"

namespace tillora::print_icons {

// Line icons of the print settings on a 24-unit grid, in one colour.
QIcon stop(const QColor &color = theme::ink());
QIcon checkCircleFilled(const QColor &color);

// The icon of a page size button: a roll of the paper's width for "58mm", "72mm" and "80mm", a
// sheet for "A4", a smaller sheet for any other size.
QIcon pageSize(const QString &size, const QColor &color = theme::ink());

} // namespace tillora::print_icons
