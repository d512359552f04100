#pragma once

#include <functional>
#include <vector>

#include <QString>

namespace tillora {

class OverlayDialog;

struct SelectionRow {
    QString title;
    QString subtitle;
};

// A list dialog that closes with the tapped row: the vendor and product pickers of the purchase
// page. withAvatars puts the first letter of each title in a round badge before it.
OverlayDialog *openSelectionDialog(const QString &title, const std::vector<SelectionRow> &rows, bool withAvatars,
                                   int height, std::function<void(int)> onPicked);

} // namespace tillora
