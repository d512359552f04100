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
// page. withAvatars puts the first letter of each title in a round badge before it. A row is made
// by rowAt only when it comes into view, so a supermarket's catalogue opens as fast as a short list.
OverlayDialog *openSelectionDialog(const QString &title, int count, std::function<SelectionRow(int)> rowAt, bool withAvatars,
                                   int height, std::function<void(int)> onPicked);
OverlayDialog *openSelectionDialog(const QString &title, const std::vector<SelectionRow> &rows, bool withAvatars,
                                   int height, std::function<void(int)> onPicked);

} // namespace tillora
