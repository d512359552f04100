#pragma once

#include <QString>

class QLineEdit;
class QListView;
class QPushButton;
class QWidget;

namespace tillora::picker_style {

// The query a search text stands for: without surrounding blanks, in lower case.
inline QString searchQuery(const QString &text) { return text.trimmed().toLower(); }

// A rounded search field with a magnifier in front and the hint as placeholder.
QLineEdit *searchField(const QString &hint, QWidget *parent = nullptr);
// The round close button of a dialog header.
QPushButton *closeButton(QWidget *parent = nullptr);
// A borderless list that scrolls by pixel; a tap is the only way to pick from it.
void styleList(QListView *list);
// A slim rounded scroll bar, for lists and scroll areas inside dialogs.
QString scrollBarSheet();
// Dialog buttons must never fire on the Enter that ends a scanned code.
void neverDefault(QPushButton *button);

} // namespace tillora::picker_style
