#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

namespace tillora {

class OverlayDialog;

// A button of a tables dialog: a flat text button, or a filled one in its colour.
struct DialogAction {
    QString label;
    std::function<void(OverlayDialog &)> onPressed; // decides whether to close the dialog
    QColor color;
    bool filled = false;
};

// Opens a dialog on the main window: the title, the content and a centred row of actions.
// Returns at once; every action is ignored once the dialog has closed.
OverlayDialog *showFormDialog(const QString &title, const QColor &titleColor, QWidget *content,
                              const std::vector<DialogAction> &actions, int width = 400);

// An outlined text field with its label above, for the dialogs' forms.
QLineEdit *formField(const QString &label, const QString &value, QWidget *form);

} // namespace tillora
