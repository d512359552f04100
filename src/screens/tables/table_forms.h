#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QString>

#include "models/restaurant_table.h"
#include "models/section.h"

namespace tillora {

class OverlayDialog;

// The layout dialogs of the tables screen. They store through TableDB; the screen follows the tables
// box, so none of them hands a result back except where the screen must change its own state.

// "Add Section": a named section in the standard blue; an empty name stores nothing.
OverlayDialog *showAddSectionDialog();
// "Edit Section": rename, or delete it with all its tables after a confirmation; onDeleted runs
// once the section is gone.
OverlayDialog *showEditSectionDialog(const Section &section, std::function<void()> onDeleted);
// "Add Table" in the section; capacity text that is no whole number stores 4.
OverlayDialog *showAddTableDialog(const QString &sectionId);
// "Edit Table": rename, resize or delete. A table with open orders asks before it goes.
OverlayDialog *showEditTableDialog(const RestaurantTable &table);

// The stored capacity of a typed text: the whole number it reads as, else 4.
qint64 capacityFromText(const QString &text);
// Why a typed capacity is refused (past the quantity range; the dialog stays open), or none.
std::optional<QString> capacityRefusal(const QString &text);

// A write that is not waited for still says so when it fails: "<what>: <reason>" in red.
void reportFailure(QFuture<void> write, const QString &what);

} // namespace tillora
