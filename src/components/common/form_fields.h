#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace tillora {

// A line edit at 15 px, 40 high unless told otherwise.
QLineEdit *lineField(const QString &objectName, int height = 40);

// A caption above the field, and the field's message (when given) below it, as one form row 30
// percent as wide as the window (formItem).
QWidget *labelled(const QString &caption, QWidget *field, QLabel *message = nullptr);
// The same caption, field and message at the width of the box that holds them, with a gap below.
QWidget *captioned(const QString &caption, QWidget *field, QLabel *message = nullptr, int bottomGap = 16);

} // namespace tillora
