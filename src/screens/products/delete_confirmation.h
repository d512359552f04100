#pragma once

#include <functional>

#include <QString>

namespace tillora {

class OverlayDialog;

// "Cancel" and a red "Delete" under a title and a question. "Delete" closes the confirmation and
// then runs onDelete; "Cancel" or a tap outside only closes it.
OverlayDialog *showDeleteConfirmation(const QString &titleText, const QString &question, std::function<void()> onDelete);

} // namespace tillora
