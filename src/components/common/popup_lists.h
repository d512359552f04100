#pragma once

class QComboBox;
class QWidget;

namespace tillora {

// A completer's pop-up is a top-level list with no ancestor a style sheet could name, so the app's
// sheet styles lists carrying this property as it styles the drop-downs.
inline constexpr char kPopupListProperty[] = "popupList";

// Gives a drop-down the brand list: rounded, in the field's type, with roomy rows that the sheet's
// ::item rules reach (the drop-down's own delegate ignores them).
void brandDropDown(QComboBox *combo);

// Marks the pop-up of every QCompleter under root (a file dialog's name suggestions, say).
void markPopupLists(QWidget *root);

} // namespace tillora
