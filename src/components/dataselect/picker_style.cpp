/*
 * Factory helpers that give every picker dialog the same look: a search field, a close button,
 * list styling and a slim scroll bar sheet. Each helper sets fixed sizes and fonts, then hands the
 * widget to theme::setLook for its themed look. styleList also applies scrollBarSheet, and
 * closeButton runs neverDefault so a scanner's closing Enter cannot press it.
 */
#include "components/common/icons.h"
#include "components/dataselect/picker_style.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "components/common/theme.h"
#include "components/dataselect/picker_icons.h"

namespace tillora::picker_style {

QLineEdit *searchField(const QString &hint, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    // The clear button empties the field in one tap, and the pickers then show every row again.
    field->setClearButtonEnabled(true);
    field->setFixedHeight(44);
    QFont font = field->font();
    font.setPixelSize(theme::textLabel);
    field->setFont(font);
    // The leading position puts the magnifier before the text, grey like the placeholder.
    field->addAction(icons::search(theme::textGrey()), QLineEdit::LeadingPosition);
    theme::setLook(field, theme::Look::field);
    return field;
}

QPushButton *closeButton(QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setIcon(icons::close(theme::textDark()));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Close"));
    button->setAccessibleName(QStringLiteral("Close"));
    theme::setLook(button, theme::Look::closeButton);
    neverDefault(button);
    return button;
}

void styleList(QListView *list) {
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no selection and no editing, the view reacts only through clicked, which the pickers
    // turn into a choice.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse tracking makes the view report hover, which the row delegates read as State_MouseOver
    // to tint the row under the pointer.
    list->setMouseTracking(true);
    theme::setLook(list, theme::Look::list);
    list->setStyleSheet(scrollBarSheet());
}

QString scrollBarSheet() {
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: %3px; min-height: 32px; }"
                          "QScrollBar::handle:vertical:hover { background: %2; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"
                          "QScrollBar:horizontal { background: transparent; height: 6px; }"
                          "QScrollBar::handle:horizontal { background: %1; border-radius: %4px; min-width: 32px; }"
                          "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                          "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
        .arg(theme::css(theme::border()), theme::css(theme::textGrey()), QString::number(theme::pill(8)),
             QString::number(theme::pill(6)));
}

void neverDefault(QPushButton *button) {
    // Both flags are cleared because a QPushButton inside a dialog is auto-default and would take
    // the default role when it gets focus.
    button->setAutoDefault(false);
    button->setDefault(false);
}

} // namespace tillora::picker_style
