#pragma once

#include <QString>

#include "components/common/form_fields.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tillora {

// The drop-down of the product and category forms (their line fields and style sheet are the
// shared form fields).
QComboBox *formCombo(const QString &objectName, const QString &hint);
// A red message under a field; hidden while it has no text.
QLabel *fieldMessage(QWidget *parent);
// Shows (or, for "", hides) the message and marks the field.
void showFieldMessage(QWidget *field, QLabel *message, const QString &text);
// The caption above the field and its message below, as one block.
QWidget *labelledField(const QString &caption, QWidget *field, QLabel *message = nullptr);

} // namespace tillora
