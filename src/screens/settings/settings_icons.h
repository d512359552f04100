#pragma once

#include <QColor>
#include <QIcon>

namespace tillora::settings_icons {

// Line icons of the settings menu and the reset cards on a 24-unit grid, in one colour.
QIcon printer(const QColor &color = Qt::black);
QIcon lockReset(const QColor &color = Qt::black);
QIcon inventory(const QColor &color = Qt::black);
QIcon receipt(const QColor &color = Qt::black);
QIcon people(const QColor &color = Qt::black);
QIcon deleteForever(const QColor &color = Qt::black);
QIcon warning(const QColor &color = Qt::black);

} // namespace tillora::settings_icons
