#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "components/common/overlay_dialog.h"
#include "models/bill_item_model.h"
#include "models/kot_option.h"

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tillora {

// What "Save Notes" hands back: the notes text, the sum of the chosen prices and the options in the
// order they were chosen.
struct KotNotesResult {
    QString notes;
    double total = 0.0;
    std::vector<KotOption> selectedOptions;
};

enum class NotesDialogView { categories, items };

// "Add Notes": free order notes and priced kitchen options, browsed from groups into their members.
class KotNotesSelectionDialog : public QWidget {
    Q_OBJECT
public:
    using ResultAction = std::function<void(const KotNotesResult &)>;

    KotNotesSelectionDialog(const QString &initialNotes, ResultAction onResult, QWidget *parent = nullptr);

    // In the groups view a group with members opens; anything else is chosen, except an option whose
    // stored price cannot go on a line, which is refused with a message.
    void onItemSelected(const KotOption &option);
    void showCategories();

    NotesDialogView view() const { return view_; }
    const std::optional<KotOption> &openGroup() const { return group_; }
    const std::vector<KotOption> &selected() const { return selected_; }
    double total() const;
    std::vector<KotOption> shownOptions() const;
    KotNotesResult result() const;

    QPlainTextEdit *notesField() const { return notes_; }
    QWidget *priceBox() const { return priceBox_; }
    QLabel *priceText() const { return priceText_; }
    QLabel *heading() const { return heading_; }
    QToolButton *backButton() const { return back_; }
    QLabel *emptyText() const { return empty_; }
    // The tiles now shown, in order.
    std::vector<QPushButton *> tiles() const { return tiles_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *saveButton() const { return save_; }
    // Set by showKotNotesDialog; the buttons close it.
    void setDialog(OverlayDialog *dialog) { dialog_ = dialog; }

private:
    void addSelectedOption(const KotOption &option);
    void rebuild();

    ResultAction onResult_;
    std::vector<KotOption> all_;
    std::vector<KotOption> selected_;
    NotesDialogView view_ = NotesDialogView::categories;
    std::optional<KotOption> group_;
    QPlainTextEdit *notes_;
    QWidget *priceBox_;
    QLabel *priceText_;
    QToolButton *back_;
    QLabel *heading_;
    QLabel *empty_;
    QGridLayout *grid_;
    std::vector<QPushButton *> tiles_;
    QPushButton *cancel_;
    QPushButton *save_;
    QPointer<OverlayDialog> dialog_;
};

// Opens the dialog over the main window with the current notes; onResult runs only for "Save Notes".
KotNotesSelectionDialog *showKotNotesDialog(const QString &initialNotes, KotNotesSelectionDialog::ResultAction onResult);

// "+1.50 AED": the options' texts always name AED, whatever the store's currency.
QString aedAmount(double amount);

} // namespace tillora
