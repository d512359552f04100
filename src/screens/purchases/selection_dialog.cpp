/*
 * A modal list picker shown in an OverlayDialog: a heading above a QListView whose rows come from
 * a function supplied by the caller. SelectionModel calls rowAt only when the view asks for a
 * row's title or subtitle. SelectionDelegate paints the title above the subtitle, optionally after
 * a round badge with the title's first letter. Clicking a row accepts the dialog and then passes
 * the row index to onPicked. The vector overload wraps its rows in a copying lambda and forwards
 * to the counting overload.
 */
#include "screens/purchases/selection_dialog.h"

#include <memory>

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "components/common/overlay_dialog.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

namespace {

// Each row takes 60 px: sizeHint returns the 56 px row plus the 4 px gap, and paint trims the gap
// from the bottom so the rows appear separated.
constexpr int kRowHeight = 56;
constexpr int kRowGap = 4;
constexpr int kAvatar = 36;
// The subtitle uses a custom role one past Qt::UserRole, because the title already uses
// DisplayRole.
constexpr int kSubtitleRole = Qt::UserRole + 1;

class SelectionModel : public QAbstractListModel {
public:
    SelectionModel(int count, std::function<SelectionRow(int)> rowAt, QObject *parent)
        : QAbstractListModel(parent), count_(count), rowAt_(std::move(rowAt)) {}

    // The model is a flat list: only the invisible root has rows, and any valid parent has none.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : count_; }

    // Rows at or past count_ return nothing. rowAt_ is called again for every request, once for
    // the title and once for the subtitle, so it must give the same row each time for a given
    // index. The title also serves as the accessible text.
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= count_) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return rowAt_(index.row()).title;
        case kSubtitleRole: return rowAt_(index.row()).subtitle;
        default: return {};
        }
    }

private:
    int count_;
    std::function<SelectionRow(int)> rowAt_;
};

// Title over subtitle, after the round initial badge when asked for; a tint under the pointer.
class SelectionDelegate : public QStyledItemDelegate {
public:
    SelectionDelegate(bool withAvatars, QObject *parent) : QStyledItemDelegate(parent), withAvatars_(withAvatars) {}

    // The size hint is constant, which is what lets the view use setUniformItemSizes.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {440, kRowHeight + kRowGap}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(0, 0, 0, -kRowGap);
        // Selection is turned off in the view, so hover or keyboard focus is the only state that
        // gets a highlight.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            p->setPen(Qt::NoPen);
            p->setBrush(theme::brandTint(20));
            p->drawRoundedRect(row, theme::radiusControl, theme::radiusControl);
        }
        const QString title = index.data().toString();
        int left = row.left() + 10;
        // The 36 px badge sits 10 px in from the row's left edge and is centred vertically. The
        // text starts 12 px after it: with row.left() = 0 the badge spans x 10 to 45, so left = 45
        // + 1 + 12 = 58.
        if (withAvatars_) {
            const QRect badge(left, row.center().y() - kAvatar / 2, kAvatar, kAvatar);
            p->setPen(Qt::NoPen);
            p->setBrush(theme::brandTint(30));
            p->drawEllipse(badge);
            p->setFont(theme::displayFont(kAvatar * 0.42, 700));
            p->setPen(theme::brand());
            p->drawText(badge, Qt::AlignCenter, title.left(1).toUpper());
            left = badge.right() + 1 + 12;
        }
        // The text width runs from left to 10 px short of the row's right edge, and both lines are
        // elided to it.
        const int width = row.right() - 10 - left;
        QFont titleFont = option.font;
        titleFont.setPixelSize(theme::textLabel);
        titleFont.setWeight(QFont::DemiBold);
        QFont subtitleFont = option.font;
        subtitleFont.setPixelSize(theme::textCaption);
        const QFontMetrics titleMetrics(titleFont), subtitleMetrics(subtitleFont);
        // The title and subtitle block is centred as one unit. titleRect.bottom() is the title's
        // last pixel row, so adding 2 leaves a single blank row between the lines.
        const int textHeight = titleMetrics.height() + 1 + subtitleMetrics.height();
        const QRect titleRect(left, row.center().y() - textHeight / 2, width, titleMetrics.height());
        const QRect subtitleRect(left, titleRect.bottom() + 2, width, subtitleMetrics.height());
        p->setFont(titleFont);
        p->setPen(theme::textDark());
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(title, Qt::ElideRight, width));
        p->setFont(subtitleFont);
        p->setPen(theme::textGrey());
        p->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    subtitleMetrics.elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight, width));
        p->restore();
    }

private:
    bool withAvatars_;
};

} // namespace

// Builds a 500 px wide content widget of the caller's height, wraps it in an OverlayDialog, opens
// it, and returns the dialog.
OverlayDialog *openSelectionDialog(const QString &heading, int count, std::function<SelectionRow(int)> rowAt, bool withAvatars,
                                   int height, std::function<void(int)> onPicked) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("selectionDialog"));
    content->setFixedSize(500, height);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    QLabel *titleLabel = title(heading, {.color = theme::brand(), .size = theme::textTitle}, content);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(titleLabel);
    auto *list = new QListView(content);
    list->setObjectName(QStringLiteral("selectionList"));
    theme::setLook(list, theme::Look::surface);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setMouseTracking(true);
    // Without selection or editing, the view only reports clicks, which the connection below turns
    // into a pick.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    // The model and delegate are parented to the list, so they are deleted with it.
    list->setModel(new SelectionModel(count, std::move(rowAt), list));
    list->setItemDelegate(new SelectionDelegate(withAvatars, list));
    column->addWidget(list, 1);

    auto *dialog = new OverlayDialog(content, true);
    // A shared_ptr keeps onPicked alive for as long as the connected lambda exists, without
    // copying the callback.
    auto picked = std::make_shared<std::function<void(int)>>(std::move(onPicked));
    // Only a click picks: a scan typed while the list is up ends in Enter, which must pick nothing.
    QObject::connect(list, &QListView::clicked, dialog, [dialog, picked](const QModelIndex &index) {
        // Clicks with no row under them are ignored, as are clicks after the dialog has finished.
        // A second click therefore cannot call onPicked twice.
        if (!index.isValid() || dialog->isFinished()) return;
        // The dialog is accepted before the callback runs, so the callback can open another dialog
        // without this one still being up.
        dialog->accept();
        // An empty onPicked is allowed: the dialog still closes on a click.
        if (*picked) (*picked)(index.row());
    });
    dialog->open();
    return dialog;
}

// The rows are copied into the lambda, so the caller's vector does not need to outlive the dialog.
OverlayDialog *openSelectionDialog(const QString &heading, const std::vector<SelectionRow> &rows, bool withAvatars,
                                   int height, std::function<void(int)> onPicked) {
    return openSelectionDialog(heading, int(rows.size()), [rows](int i) { return rows[size_t(i)]; }, withAvatars, height,
                               std::move(onPicked));
}

} // namespace tillora
