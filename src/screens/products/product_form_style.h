#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tillora {

// The outlined fields of the product and category forms.
QString productFormSheet();
QLineEdit *formLine(const QString &objectName);
QComboBox *formCombo(const QString &objectName, const QString &hint);
// A red message under a field; hidden while it has no text.
QLabel *fieldMessage(QWidget *parent);
// Shows (or, for "", hides) the message and marks the field.
void showFieldMessage(QWidget *field, QLabel *message, const QString &text);
// The caption above the field and its message below, as one block.
QWidget *labelledField(const QString &caption, QWidget *field, QLabel *message = nullptr);

} // namespace tillora
