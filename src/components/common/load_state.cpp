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
    setStyleSheet(theme::groundSheet(QStringLiteral("loadState"), theme::emptyGround(), 16));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(14);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("loadStateMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(icon_);
    column->addWidget(message_);
}

void LoadStateView::showEmpty(const QString &message, const QIcon &icon) {
    failure_ = false;
    icon_->setVisible(!icon.isNull());
    if (!icon.isNull()) icon_->setPixmap(icon.pixmap(64, 64));
    message_->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 600;").arg(theme::css(theme::textGrey())));
    message_->setText(message);
}

void LoadStateView::showReadFailure(const QString &what, const QString &reason, bool log) {
    if (log) qDebug().noquote() << readFailureText(what, reason);
    failure_ = true;
    icon_->setVisible(true);
    icon_->setPixmap(icons::errorCircle(theme::failure()).pixmap(56, 56));
    message_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(theme::css(theme::failure())));
    message_->setText(readFailureText(what, reason));
}

QString LoadStateView::message() const { return message_->text(); }

} // namespace tillora
