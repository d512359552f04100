#include "components/common/submit_button.h"

#include <QStyle>

#include "components/common/activity_spinner.h"
#include "components/common/theme.h"

namespace tillora {

SubmitButton::SubmitButton(std::function<void()> onPressed, bool loading, const QString &label, bool fullWidth,
                           bool disabled, QWidget *parent)
    : QPushButton(parent), onPressed_(std::move(onPressed)), loading_(loading), label_(label), disabled_(disabled),
      spinner_(new ActivitySpinner(Qt::white, 22, this)) {
    setObjectName(QStringLiteral("submitButton"));
    setCursor(Qt::PointingHandCursor);
    setFont(theme::displayFont(16, 600));
    setFixedHeight(50);
    if (fullWidth) {
        setMinimumWidth(150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(150);
    }
    const QColor brand = theme::brand();
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; border-radius: 12px; padding: 0 16px; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:pressed { background: %3; }"
                                 "QPushButton:disabled { background: #c9d1cd; color: #f4f6f5; }"
                                 "QPushButton[loading=\"true\"] { background: %4; }")
                      .arg(theme::css(brand), theme::css(brand.darker(112)), theme::css(brand.darker(130)),
                           theme::css(brand.lighter(125))));
    connect(this, &QPushButton::clicked, this, [this] {
        if (!loading_ && !disabled_ && onPressed_) onPressed_();
    });
    refresh();
}

void SubmitButton::setLoading(bool loading) {
    loading_ = loading;
    refresh();
}

void SubmitButton::refresh() {
    setText(loading_ ? QString() : label_);
    setAccessibleName(label_);
    setEnabled(!loading_ && !disabled_);
    setProperty("loading", loading_);
    style()->unpolish(this);
    style()->polish(this);
    spinner_->setVisible(loading_);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void SubmitButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

} // namespace tillora
