/*
 * Builds the table picker. The constructor reads every section once, and build lays out either a
 * lone notice or a header, a scrolling row of section chips, a scrolling four-column grid of table
 * tiles and a "Clear Selection" footer. selectSection restyles the chips and calls rebuildBody,
 * which throws away the previous tiles or notice and reads the chosen section's tables again on
 * every switch. TableTile paints each table in the colour tableStatusColor gives its status.
 * finish keeps only the first choice and closes the picker.
 */
#include "components/dataselect/table_select.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/picker_icons.h"
#include "components/dataselect/picker_style.h"
#include "components/dataselect/pickers.h"
#include "db/table_db.h"
#include "utils/read_result.h"

namespace tillora {

namespace {
// Tiles per grid row: tile i goes to row i / 4, column i % 4, so the sixth table (i = 5) lands in
// row 1, column 1. The notice for an empty or unreadable section spans all of these columns.
constexpr int kColumns = 4;

// One scroll area for both the chip row and the grid. It has a clear sheet and viewport, so the
// picker's own background shows through, and it takes the picker's scroll-bar look.
QScrollArea *plainScroll(QWidget *parent) {
    auto *scroll = scrollArea(parent);
    scroll->setStyleSheet(theme::clearScrollSheet() + picker_style::scrollBarSheet());
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}
} // namespace

QColor tableStatusColor(TableStatus status) {
    switch (status) {
    case TableStatus::reserved: return theme::notice();
    case TableStatus::onDine: return theme::failure();
    case TableStatus::available:
    case TableStatus::unpaid: return theme::success();
    }
    // Reached only for a status value outside the listed enumerators, which is drawn like an
    // available table.
    return theme::success();
}

TableTile::TableTile(const RestaurantTable &table, QWidget *parent)
    : QAbstractButton(parent), table_(table), icon_(picker_icons::table(tableStatusColor(table.status))) {
    setObjectName(QStringLiteral("tableTile"));
    setText(table.name);
    setAccessibleName(table.name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed to the 110 px of sizeHint, while the width expands to share the grid
    // column.
    setFixedHeight(sizeHint().height());
}

// Draws the whole tile by hand. A status-tinted fill with alpha 34 under the mouse and 16
// otherwise gives the hover look. The rect is inset by 1 px so the 2-px border is not clipped at
// the edges.
void TableTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = tableStatusColor(table_.status);
    QColor fill = ink;
    fill.setAlpha(underMouse() ? 34 : 16);
    p.setPen(QPen(ink, 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::radiusCard, theme::radiusCard);

    // Fixed pixel bands inside the 110-px height: a 36-px icon centred from y 12, the name from 52
    // to 76 and the status from 78 to 98. Both texts keep 8-px margins, and the name is elided to
    // that width.
    icon_.paint(&p, QRect(width() / 2 - 18, 12, 36, 36));
    QFont nameFont = theme::displayFont(theme::textLabel, 700);
    p.setFont(nameFont);
    p.setPen(theme::textDark());
    const QRect nameRect(8, 52, width() - 16, 24);
    p.drawText(nameRect, Qt::AlignCenter, QFontMetrics(nameFont).elidedText(table_.name, Qt::ElideRight, nameRect.width()));
    QFont statusFont = font();
    statusFont.setPixelSize(theme::textTiny);
    statusFont.setWeight(QFont::Bold);
    statusFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(statusFont);
    p.setPen(ink);
    p.drawText(QRect(8, 78, width() - 16, 20), Qt::AlignCenter, statusText());
}

TableSelect::TableSelect(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tableSelect"));
    setFixedSize(600, 500);
    // A failed read is logged and its message kept in sectionsError_, while sections_ stays empty.
    // This lets build tell an unreadable sections box from an empty one.
    ReadResult<std::vector<Section>> read = TableDB::getAllSections();
    if (read.ok()) {
        sections_ = std::move(*read.value);
    } else {
        qDebug() << "Sections unreadable:" << read.error;
        sectionsError_ = read.error;
    }
    build();
}

void TableSelect::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 16, 20, 20);
    column_->setSpacing(12);
    // With no sections, only the notice is laid out and the method returns early. The header,
    // chips, grid and footer are never made, so closeButton and clearButton stay null, and
    // selectSection does nothing because grid_ is null.
    if (sections_.empty()) {
        // An unreadable sections box is not an empty one.
        notice_ = sectionsError_
                      ? text(readFailureText(QStringLiteral("sections"), *sectionsError_),
                             {.color = theme::failure(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, this)
                      : text(QStringLiteral("No sections/tables found. Please add them in Table Management."),
                             {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, this);
        notice_->setObjectName(QStringLiteral("tableNotice"));
        notice_->setWordWrap(true);
        column_->addWidget(notice_, 1);
        return;
    }

    auto *header = new QHBoxLayout;
    QLabel *heading = title(QStringLiteral("Select Table"), {.color = theme::brand(), .size = theme::textHeading}, this);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    header->addWidget(heading, 1);
    close_ = picker_style::closeButton(this);
    // Closing here does not go through finish, so choice_ stays unset, unlike "Clear Selection".
    connect(close_, &QPushButton::clicked, this, [this] { closePicker(this); });
    header->addWidget(close_);
    column_->addLayout(header);

    QScrollArea *chipScroll = plainScroll(this);
    // Fixed at 46 px for the 36-px chips, with vertical scrolling switched off. The row can only
    // run sideways.
    chipScroll->setFixedHeight(46);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chipHolder = new QWidget(chipScroll);
    chipRow_ = new QHBoxLayout(chipHolder);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    for (const Section &section : sections_) {
        auto *chip = new QPushButton(section.name, chipHolder);
        chip->setObjectName(QStringLiteral("sectionChip"));
        // The id is stored on the chip so selectSection can find the chip of an id. It is also
        // copied into the lambda, so the tap does not refer to the loop's section.
        chip->setProperty("sectionId", section.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(36);
        chip->setFont(theme::displayFont(theme::textBody, 600));
        picker_style::neverDefault(chip);
        const QString id = section.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { selectSection(id); });
        chipRow_->addWidget(chip);
        chips_.emplace_back(chip);
    }
    // The trailing stretch keeps the chips packed to the left when they do not fill the row.
    chipRow_->addStretch(1);
    chipScroll->setWidget(chipHolder);
    chipHolder->setAutoFillBackground(false);
    column_->addWidget(chipScroll);

    QScrollArea *gridScroll = plainScroll(this);
    gridHolder_ = new QWidget(gridScroll);
    gridHolder_->setObjectName(QStringLiteral("tableGrid"));
    auto *gridColumn = new QVBoxLayout(gridHolder_);
    gridColumn->setContentsMargins(0, 0, 4, 0);
    grid_ = new QGridLayout;
    grid_->setSpacing(12);
    gridColumn->addLayout(grid_);
    // The stretch under the grid keeps a short section's tiles at the top instead of spreading
    // them down the scroll area.
    gridColumn->addStretch(1);
    gridScroll->setWidget(gridHolder_);
    gridHolder_->setAutoFillBackground(false);
    column_->addWidget(gridScroll, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    // Passes std::nullopt to finish. choice_ then becomes engaged but holds no table, which
    // differs from the unset choice_ left by the close button.
    clear_ = primaryButton(QIcon(), QStringLiteral("Clear Selection"), [this] { finish(std::nullopt); },
                           {.backgroundColor = theme::failure()}, this);
    clear_->setObjectName(QStringLiteral("clearSelectionButton"));
    picker_style::neverDefault(clear_);
    footer->addWidget(clear_);
    column_->addLayout(footer);

    // Each opening starts again from the first section.
    selectSection(sections_.front().id);
}

void TableSelect::selectSection(const QString &sectionId) {
    // Does nothing until build has made the grid. The id is not checked against sections_: an
    // unknown id highlights no chip and reads the tables of that id.
    if (!grid_) return;
    // Set before rebuildBody, which dereferences it.
    selectedSection_ = sectionId;
    for (const QPointer<QPushButton> &chip : chips_) {
        if (!chip) continue;
        const bool on = chip->property("sectionId").toString() == sectionId;
        chip->setStyleSheet(on ? theme::chipSheet({.height = 36, .ground = theme::brand(), .ink = theme::onFill()})
                               : theme::chipSheet({.height = 36, .ground = theme::keyFill(), .ink = theme::textDark(),
                                                   .hover = theme::border()}));
        chip->setProperty("selected", on);
    }
    rebuildBody();
}

void TableSelect::rebuildBody() {
    // Each old widget is taken out of the grid and hidden before deleteLater, so it vanishes at
    // once even though it is destroyed later. The QPointer checks skip widgets that are already
    // gone.
    for (const QPointer<TableTile> &tile : tiles_)
        if (tile) {
            grid_->removeWidget(tile);
            tile->hide();
            tile->deleteLater();
        }
    tiles_.clear();
    // Only the grid notice can be here, because the no-sections notice returns from build before
    // any grid exists.
    if (notice_) {
        grid_->removeWidget(notice_);
        notice_->hide();
        notice_->deleteLater();
        notice_ = nullptr;
    }

    const QString sectionId = *selectedSection_;
    ReadResult<std::vector<RestaurantTable>> read = TableDB::getTablesBySection(sectionId);
    if (!read.ok()) qDebug() << "Tables unreadable:" << read.error;
    // On a failed read, the section counts as empty, and the error text below replaces the "No
    // tables" notice.
    const std::vector<RestaurantTable> tables = read.ok() ? std::move(*read.value) : std::vector<RestaurantTable>{};
    if (tables.empty()) {
        notice_ = read.ok() ? text(QStringLiteral("No tables in this section"),
                                   {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, gridHolder_)
                            : text(readFailureText(QStringLiteral("tables"), read.error),
                                   {.color = theme::failure(), .size = theme::textLead, .textAlign = Qt::AlignCenter}, gridHolder_);
        notice_->setObjectName(QStringLiteral("tableNotice"));
        notice_->setMinimumHeight(200);
        grid_->addWidget(notice_, 0, 0, 1, kColumns);
        notice_->show();
        return;
    }
    for (int i = 0; i < int(tables.size()); ++i) {
        auto *tile = new TableTile(tables[i], gridHolder_);
        // A copy of the table goes into the lambda, so a tap hands finish the table as it was
        // read, independent of this local vector.
        const RestaurantTable table = tables[i];
        connect(tile, &QAbstractButton::clicked, this, [this, table] { finish(table); });
        grid_->addWidget(tile, i / kColumns, i % kColumns);
        tile->show();
        tiles_.emplace_back(tile);
    }
    // Equal stretch on all four columns keeps tile widths the same even when a section has fewer
    // than four tables.
    for (int c = 0; c < kColumns; ++c) grid_->setColumnStretch(c, 1);
}

void TableSelect::finish(const std::optional<RestaurantTable> &table) {
    // The first call wins, so a second tap, or "Clear Selection" after a tile tap, cannot
    // overwrite the choice.
    if (choice_) return;
    choice_.emplace(table);
    closePicker(this);
}

// Both lists leave out widgets that have already been deleted, using the QPointer checks.
QList<QPushButton *> TableSelect::sectionChips() const {
    QList<QPushButton *> out;
    for (const QPointer<QPushButton> &chip : chips_)
        if (chip) out << chip;
    return out;
}

QList<TableTile *> TableSelect::tiles() const {
    QList<TableTile *> out;
    for (const QPointer<TableTile> &tile : tiles_)
        if (tile) out << tile;
    return out;
}

QLabel *TableSelect::notice() const { return notice_; }

} // namespace tillora
