#include "components/common/overlay_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "components/common/theme.h"
#include "controllers/app_context.h"

namespace tillora {

OverlayDialog::OverlayDialog(QWidget *content, bool dismissable, QWidget *host)
    : QWidget(host ? host->window() : AppContext::instance().mainWindow()), card_(new QFrame(this)),
      content_(content), host_(parentWidget()), dismissable_(dismissable) {
    card_->setObjectName(QStringLiteral("overlayCard"));
    card_->setStyleSheet(theme::sheet(QStringLiteral("#overlayCard { background: @surface; border-radius: 16px; }")));
    auto *shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(theme::shadow(70));
    card_->setGraphicsEffect(shadow);
    auto *cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(content_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(card_, 0, Qt::AlignCenter);

    setFocusPolicy(Qt::StrongFocus);
    if (host_) {
        setAttribute(Qt::WA_NoSystemBackground);
        host_->installEventFilter(this);
        setGeometry(host_->rect());
    } else {
        setWindowFlags(Qt::Dialog);
        setWindowModality(Qt::ApplicationModal);
        layout->setContentsMargins(0, 0, 0, 0);
        setStyleSheet(theme::sheet(QStringLiteral("OverlayDialog { background: @surface; }")));
    }
    hide();
}

void OverlayDialog::open() {
    if (finished_) return;
    if (host_) {
        setGeometry(host_->rect());
        raise();
    }
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void OverlayDialog::done(int result) {
    if (finished_) return;
    finished_ = true;
    hide();
    emit finished(result);
    deleteLater();
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    if (!host_) return;
    QPainter painter(this);
    painter.fillRect(rect(), theme::scrim());
}

void OverlayDialog::mousePressEvent(QMouseEvent *event) {
    // Presses inside the card land on the card's children; what reaches here is the barrier.
    if (dismissable_ && !card_->geometry().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    event->accept();
}

void OverlayDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismissable_) reject();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tillora
