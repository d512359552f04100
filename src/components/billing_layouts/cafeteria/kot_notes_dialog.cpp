/*
 * Builds a fixed-size notes panel with a free-text field, a price-adjustment box, a grid of KOT
 * options and Cancel and Save buttons. The options are read once from KotOptionDB and form two
 * levels: options with no parentId are the categories, and the others belong to the option whose
 * id is their parentId. A tap on a category that has members opens its items view. Any other tap
 * adds that option to the selection, unless kotOptionRefusal gives a reason. Every change of view
 * or selection ends in rebuild(), which refreshes the price box, heading and back button and
 * re-creates all tiles. showKotNotesDialog wraps the content in an OverlayDialog and hands it over
 * through setDialog before opening it.
 */
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "calculations/bill_calculation.h"
#include "components/billing_layouts/cafeteria/cafeteria_icons.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "db/kot_option_db.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {
// The layout maths in rebuild() depends on these values: each of the three tiles is (500 - 2*24 -
// 2*10) / 3 = 144 px wide and int(144 / 1.5) = 96 px high.
constexpr int kWidth = 500;
constexpr int kHeight = 650;
constexpr int kPadding = 24;
constexpr int kGap = 10;
} // namespace

// Adds " AED" to the two-decimal text from toFixed. It is used both for the running total and for
// each tile's price.
QString aedAmount(double amount) { return toFixed(amount, 2) + QStringLiteral(" AED"); }

KotNotesSelectionDialog::KotNotesSelectionDialog(const QString &initialNotes, ResultAction onResult, QWidget *parent)
    : QWidget(parent), onResult_(std::move(onResult)) {
    setObjectName(QStringLiteral("kotNotesDialog"));
    // The options are read only here. On failure all_ stays empty, so every view shows no tiles
    // and the empty label carries the read error instead.
    ReadResult<std::vector<KotOption>> read = KotOptionDB::getAll();
    if (read.ok()) all_ = std::move(*read.value);
    // The size must stay fixed because rebuild() derives tile sizes from kWidth and not from the
    // actual width.
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, 20);
    column->setSpacing(0);

    column->addWidget(title(QStringLiteral("Add Notes"), {.color = theme::brand(), .size = theme::textDisplay}));
    column->addWidget(br(14));

    notes_ = new QPlainTextEdit(initialNotes);
    notes_->setObjectName(QStringLiteral("notesField"));
    notes_->setPlaceholderText(QStringLiteral("Enter notes or select from options below..."));
    notes_->setTabChangesFocus(true);
    const int lineHeight = notes_->fontMetrics().lineSpacing();
    // Makes the field three text lines tall, plus 22 px.
    notes_->setFixedHeight(lineHeight * 3 + 22);
    theme::setLook(notes_, theme::Look::field);
    theme::setPixelSize(notes_, theme::textBody);
    column->addWidget(notes_);
    column->addWidget(br(12));

    priceBox_ = new QFrame;
    priceBox_->setObjectName(QStringLiteral("priceBox"));
    priceBox_->setStyleSheet(theme::sheet(QStringLiteral("#priceBox { background: @successWash; border: 1px solid @successWashBorder; border-radius: @radiusControl; }")));
    auto *priceRow = new QHBoxLayout(priceBox_);
    priceRow->setContentsMargins(12, 8, 12, 8);
    auto *plusIcon = new QLabel;
    plusIcon->setPixmap(icons::plus(theme::successDark()).pixmap(18, 18));
    priceRow->addWidget(plusIcon);
    priceText_ = text(QString(), {.color = theme::successDark(), .fontWeight = 600, .size = theme::textBody});
    priceRow->addWidget(priceText_, 1);
    column->addWidget(priceBox_);
    column->addWidget(br(12));

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    back_ = new QToolButton;
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setIcon(cafeteria_icons::arrowBack(theme::textDark()));
    back_->setIconSize(QSize(20, 20));
    back_->setAutoRaise(true);
    back_->setCursor(Qt::PointingHandCursor);
    // The back button is visible only in the items view, where it clears the open group.
    connect(back_, &QToolButton::clicked, this, &KotNotesSelectionDialog::showCategories);
    header->addWidget(back_);
    heading_ = text(QStringLiteral("Categories"), {.color = theme::textDark(), .fontWeight = 700, .size = theme::textTitle});
    header->addWidget(heading_, 1);
    column->addLayout(header);
    column->addWidget(br(6));
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    theme::setLook(divider, theme::Look::divider);
    column->addWidget(divider);
    column->addWidget(br(10));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *gridHost = new QWidget;
    gridHost->setObjectName(QStringLiteral("kotGrid"));
    theme::setLook(gridHost, theme::Look::surface);
    auto *gridColumn = new QVBoxLayout(gridHost);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    grid_ = new QGridLayout;
    grid_->setSpacing(kGap);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gridColumn->addLayout(grid_);
    // Free notes can still be typed when the options cannot be read; the grid says why it is empty.
    empty_ = read.ok() ? text(QStringLiteral("No options found"), {.color = theme::textGrey(), .size = theme::textLabel, .textAlign = Qt::AlignCenter})
                       : text(readFailureText(QStringLiteral("the KOT options"), read.error),
                              {.color = theme::failure(), .size = theme::textLabel, .textAlign = Qt::AlignCenter});
    // Only the failure text, which can be long, wraps. The short "No options found" stays on one
    // line.
    empty_->setWordWrap(!read.ok());
    empty_->setMinimumHeight(120);
    gridColumn->addWidget(empty_);
    gridColumn->addStretch();
    scroll->setWidget(gridHost);
    column->addWidget(scroll, 1);
    column->addWidget(br(14));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = textButton(QStringLiteral("Cancel"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Does nothing until setDialog has given the content its dialog.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (dialog_) dialog_->reject();
    });
    buttons->addWidget(cancel_);
    buttons->addWidget(brw(10));
    save_ = primaryButton(icons::check(), QStringLiteral("Save Notes"), [this] {
        // Once the dialog has finished, this stops a second press from running the callback again.
        if (dialog_ && dialog_->isFinished()) return;
        // The result, the callback and a guarded dialog pointer are copied into locals first.
        // After accept(), nothing reads a member of this widget, and the QPointer turns null if
        // the dialog is gone.
        const KotNotesResult chosen = result();
        const ResultAction onResult = onResult_;
        QPointer<OverlayDialog> dialog = dialog_;
        if (dialog) dialog->accept();
        if (onResult) onResult(chosen);
    });
    save_->setObjectName(QStringLiteral("saveNotesButton"));
    buttons->addWidget(save_);
    column->addLayout(buttons);

    rebuild();
}

// Sums the prices of the selected options, so an empty selection gives 0.
double KotNotesSelectionDialog::total() const {
    double sum = 0.0;
    for (const KotOption &option : selected_) sum += option.price;
    return sum;
}

// In the categories view, only options with no parentId are shown. In the items view, only members
// of group_ are shown, and nothing is shown if group_ is empty.
std::vector<KotOption> KotNotesSelectionDialog::shownOptions() const {
    std::vector<KotOption> shown;
    for (const KotOption &option : all_) {
        const bool show = view_ == NotesDialogView::categories ? !option.parentId.has_value()
                                                                : group_ && option.parentId == group_->id;
        if (show) shown.push_back(option);
    }
    return shown;
}

// The notes text is returned as typed, together with the summed price and the selected options in
// the order they were picked.
KotNotesResult KotNotesSelectionDialog::result() const { return {notes_->toPlainText(), total(), selected_}; }

void KotNotesSelectionDialog::onItemSelected(const KotOption &option) {
    // Only a category that has at least one member opens as a group. A category with no members
    // falls through and is selected like an item. In the items view, every tap tries to select.
    if (view_ == NotesDialogView::categories) {
        const bool hasMembers =
            std::any_of(all_.begin(), all_.end(), [&](const KotOption &o) { return o.parentId == option.id; });
        if (hasMembers) {
            group_ = option;
            view_ = NotesDialogView::items;
            rebuild();
            return;
        }
    }
    // A refused option, for example one whose stored price is out of range, is reported and left
    // unselected.
    if (const auto refusal = kotOptionRefusal(option)) {
        showFailure(*refusal);
        return;
    }
    addSelectedOption(option);
}

void KotNotesSelectionDialog::showCategories() {
    view_ = NotesDialogView::categories;
    group_.reset();
    rebuild();
}

// Options are matched by id, so tapping a chosen tile again adds nothing. No path here removes a
// selection.
void KotNotesSelectionDialog::addSelectedOption(const KotOption &option) {
    const bool already =
        std::any_of(selected_.begin(), selected_.end(), [&](const KotOption &o) { return o.id == option.id; });
    if (already) return;
    selected_.push_back(option);
    rebuild();
}

void KotNotesSelectionDialog::rebuild() {
    const double sum = total();
    // The price box is hidden while the total is 0 and appears with the first priced selection.
    priceBox_->setVisible(sum > 0);
    priceText_->setText(QStringLiteral("Price adjustment: +") + aedAmount(sum));
    back_->setVisible(view_ == NotesDialogView::items);
    heading_->setText(view_ == NotesDialogView::categories ? QStringLiteral("Categories")
                      : group_                             ? group_->label
                                                           : QStringLiteral("Items"));

    // Tiles are taken out of the grid and deleted later, not at once. rebuild() usually runs
    // inside a tile's own clicked handler, and deleting the sender there would destroy it while
    // its signal is still being delivered.
    for (QPushButton *tile : tiles_) {
        grid_->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    const std::vector<KotOption> shown = shownOptions();
    const int tileWidth = (kWidth - 2 * kPadding - 2 * kGap) / 3;
    const int tileHeight = int(tileWidth / 1.5);
    int index = 0;
    for (const KotOption &option : shown) {
        auto *tile = new QPushButton;
        tile->setObjectName(QStringLiteral("kotTile"));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFixedSize(tileWidth, tileHeight);
        tile->setAccessibleName(option.label);
        // A chosen tile gets the success fill and a thicker border, so it stays marked when the
        // view is rebuilt or reopened.
        const bool chosen =
            std::any_of(selected_.begin(), selected_.end(), [&](const KotOption &o) { return o.id == option.id; });
        tile->setStyleSheet(theme::sheet(QStringLiteral("#kotTile { background: %1; border: %2; border-radius: @radiusCard; }"
                                                        "#kotTile:hover { border: 1.5px solid %3; }"))
                                .arg(chosen ? theme::css(theme::successWash()) : theme::css(theme::optionFill()),
                                     chosen ? theme::sheet(QStringLiteral("1.5px solid @successLight")) : theme::sheet(QStringLiteral("1px solid @optionBorder")),
                                     theme::css(theme::brand())));
        auto *inside = new QVBoxLayout(tile);
        inside->setContentsMargins(6, 6, 6, 6);
        inside->setSpacing(2);
        inside->addStretch();
        QLabel *label = text(option.label, {.color = theme::accentIndigo(), .fontWeight = 600, .size = theme::textBody, .textAlign = Qt::AlignCenter});
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("tileLabel"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(label);
        // A price stored out of range shows as such, never as nothing or as 0.
        const bool refused = kotOptionRefusal(option).has_value();
        // A tile priced at 0 shows no price line. A refused tile shows the out-of-range mark even
        // when its price is not positive.
        if (refused || option.price > 0) {
            QLabel *price = text(refused ? outOfRangeMark() : QStringLiteral("+") + aedAmount(option.price),
                                 {.color = refused ? theme::failure() : theme::successDark(), .fontWeight = 600, .size = theme::textTiny, .textAlign = Qt::AlignCenter});
            price->setObjectName(QStringLiteral("tilePrice"));
            price->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(price);
        }
        inside->addStretch();
        // The option is captured by value, so each tile keeps its own copy.
        connect(tile, &QPushButton::clicked, this, [this, option] { onItemSelected(option); });
        // Tiles fill three columns row by row. For example, index 4 goes to row 1, column 1.
        grid_->addWidget(tile, index / 3, index % 3);
        tiles_.push_back(tile);
        ++index;
    }
    // The empty label appears only when the current view has no tiles. This covers a failed read,
    // an empty table and a group whose members are not shown.
    empty_->setVisible(shown.empty());
}

// The content is passed to a new OverlayDialog, and setDialog runs before open() so that Cancel
// and Save can reach the dialog. Focus goes to the notes field after opening, and the content
// widget is returned to the caller.
KotNotesSelectionDialog *showKotNotesDialog(const QString &initialNotes, KotNotesSelectionDialog::ResultAction onResult) {
    auto *content = new KotNotesSelectionDialog(initialNotes, std::move(onResult));
    auto *dialog = new OverlayDialog(content);
    content->setDialog(dialog);
    dialog->open();
    content->notesField()->setFocus();
    return content;
}

} // namespace tillora
