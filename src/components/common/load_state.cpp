/*
 * Builds a grey panel of an icon, a message and an optional hint, and switches it between an empty
 * state and a read-failure state by restyling the same three labels. showEmpty and showReadFailure
 * each reset the icon, the message style and the hint's visibility, so either can follow the
 * other, and isFailure reports which one ran last. message() and hint() read back what the panel
 * shows.
 */
#include "components/common/load_state.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/theme.h"
#include "utils/read_result.h"

namespace tillora {

LoadStateView::LoadStateView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadState"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setLook(this, theme::Look::emptyPanel);
    // Icon, message and hint stay together in the middle of whatever height the state is given, and the
    // room around them asks for no more (a stretch would make the state grow in its page).
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(24, 48, 24, 48);
    auto *group = new QWidget(this);
    frame->addWidget(group, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    icon_ = new QLabel(group);
    icon_->setAlignment(Qt::AlignCenter);
    message_ = new QLabel(group);
    message_->setObjectName(QStringLiteral("loadStateMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // The message can be selected with the mouse, so a failure's reason can be copied.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint_ = new QLabel(group);
    hint_->setObjectName(QStringLiteral("loadStateHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setStyleSheet(theme::sheet(QStringLiteral("color: @textGrey; font-size: @textBody;")));
    // Hidden until showEmpty is given a non-empty hint; showReadFailure hides it again.
    hint_->hide();
    column->addWidget(icon_);
    column->addWidget(message_);
    column->addWidget(hint_);
}

void LoadStateView::showEmpty(const QString &message, const QIcon &icon, const QString &hint) {
    failure_ = false;
    // A null icon hides the icon label, so the empty state shows only text. The pixmap is set only
    // when there is an icon, so a hidden label may still hold the previous one.
    icon_->setVisible(!icon.isNull());
    if (!icon.isNull()) icon_->setPixmap(icon.pixmap(64, 64));
    message_->setStyleSheet(theme::sheet(QStringLiteral("color: @textGrey; font-size: @textTitle; font-weight: 600;")));
    message_->setText(message);
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

void LoadStateView::showReadFailure(const QString &what, const QString &reason, bool log) {
    // The debug line uses the same readFailureText as the label, so the log matches what the user
    // reads.
    if (log) qDebug().noquote() << readFailureText(what, reason);
    failure_ = true;
    icon_->setVisible(true);
    // The failure icon is 56 pixels, smaller than the empty state's 64, and its message uses the
    // lead size rather than the title size.
    icon_->setPixmap(icons::errorCircle(theme::failure()).pixmap(56, 56));
    message_->setStyleSheet(theme::sheet(QStringLiteral("color: @failure; font-size: @textLead; font-weight: 600;")));
    message_->setText(readFailureText(what, reason));
    hint_->hide();
}

QString LoadStateView::message() const { return message_->text(); }

// A hint hidden by showReadFailure still holds its old text, so hint() checks visibility and
// returns empty in that case.
QString LoadStateView::hint() const { return hint_->isHidden() ? QString() : hint_->text(); }

} // namespace tillora
