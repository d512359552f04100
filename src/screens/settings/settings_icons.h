#pragma once

#include <QColor>
#include <QIcon>

#include "components/common/theme.h"

namespace tillora::settings_icons {

// Line icons of the settings menu and the reset cards on a 24-unit grid, in one colour.
QIcon printer(const QColor &color = theme::ink());
QIcon lockReset(const QColor &color = theme::ink());
QIcon inventory(const QColor &color = theme::ink());
QIcon receipt(const QColor &color = theme::ink());
QIcon people(const QColor &color = theme::ink());
QIcon deleteForever(const QColor &color = theme::ink());
QIcon warning(const QColor &color = theme::ink());

} // namespace tillora::settings_icons
