#pragma once

#include <QColor>
#include <QIcon>

// The line drawings of the sales history and the sales overview.
namespace tillora::sales_icons {

QIcon money(const QColor &color);
QIcon creditCard(const QColor &color);
QIcon payment(const QColor &color);
QIcon help(const QColor &color);
QIcon shoppingBag(const QColor &color);
QIcon store(const QColor &color);
QIcon receipt(const QColor &color);
QIcon badge(const QColor &color);
QIcon payments(const QColor &color);
QIcon printer(const QColor &color);
QIcon calendar(const QColor &color);
QIcon today(const QColor &color);
QIcon weekView(const QColor &color);
QIcon monthCalendar(const QColor &color);
QIcon history(const QColor &color);

} // namespace tillora::sales_icons
