#pragma once

#include <functional>

#include <QColor>

#include "components/common/theme.h"
#include <QIcon>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tillora::purchase_ui {

// The few drawings and controls the purchase and vendor screens share.
QIcon receiptIcon(const QColor &c);
QIcon businessIcon(const QColor &c);
QIcon phoneIcon(const QColor &c);
QIcon mailIcon(const QColor &c);
QIcon editIcon(const QColor &c);
QIcon deleteIcon(const QColor &c);
QIcon cartIcon(const QColor &c);
QIcon pendingIcon(const QColor &c);
QIcon walletIcon(const QColor &c);

// A white card with a thin border and rounded corners.
QFrame *card(const QString &objectName, QWidget *parent);
// A button outlined in the colour, with an icon before the label.
QPushButton *outlineButton(const QIcon &icon, const QString &label, const QColor &colour, QWidget *parent);
// A flat button with a coloured icon and label ("Edit", "Delete").
QPushButton *flatButton(const QIcon &icon, const QString &label, const QColor &colour, QWidget *parent);
// A round badge with the first letter of the name in capitals.
QLabel *avatar(const QString &name, int diameter, QWidget *parent);
// A one-line field with a grey hint.
QLineEdit *field(const QString &hint, QWidget *parent);

} // namespace tillora::purchase_ui
