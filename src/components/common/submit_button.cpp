/*
 * Provides a push button that calls onPressed only when it is neither loading nor disabled, and
 * shows a centred spinner in place of the label while loading. Every state change goes through
 * refresh, which sets the text, the enabled state and the loading property, then re-polishes so
 * the sheet's [loading="true"] rule applies. The size hint is measured on the label, so the button
 * keeps its width while its text is blank.
 */
#include "components/common/submit_button.h"

#include <algorithm>

#include <QStyle>
#include <QStyleOptionButton>

#include "components/common/activity_spinner.h"
#include "components/common/theme.h"

namespace tillora {

SubmitButton::SubmitButton(std::function<void()> onPressed, bool loading, const QString &label, bool fullWidth,
                           bool disabled, QWidget *parent)
    : QPushButton(parent), onPressed_(std::move(onPressed)), loading_(loading), label_(label), disabled_(disabled),
      spinner_(new ActivitySpinner(theme::onFill(), 22, this)) {
    setObjectName(QStringLiteral("submitButton"));
    setCursor(Qt::PointingHandCursor);
    setFont(theme::displayFont(theme::textLead, 600));
    setFixedHeight(50);
    // 150 is the least width: a longer label widens the button instead of being clipped.
    setMinimumWidth(150);
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QColor brand = theme::brand();
    // While loading, the button is filled with the brand colour lightened by 25 percent
    // (lighter(125)). The disabled state has its own colours.
    setStyleSheet(theme::filledButtonSheet(brand, theme::radiusCard, QString::fromLatin1(theme::padButton)) +
                  theme::sheet(QStringLiteral("QPushButton:disabled { background: @disabledSubmit; color: @onDisabledSubmit; }"
                                              "QPushButton[loading=\"true\"] { background: %1; }"))
                      .arg(theme::css(brand.lighter(125))));
    connect(this, &QPushButton::clicked, this, [this] {
        // The flags are checked again at press time, as well as being enforced by setEnabled in
        // refresh.
        if (!loading_ && !disabled_ && onPressed_) onPressed_();
    });
    refresh();
}

QSize SubmitButton::sizeHint() const {
    // Measured on the label, not on the current text, so the spinner does not shrink the button.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = label_;
    const QSize content = fontMetrics().size(Qt::TextShowMnemonic, label_);
    const QSize hint = style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
    // For example, a label that needs 120 pixels still gives a 150-wide hint. The height is always
    // 50, to match setFixedHeight.
    return {std::max(150, hint.width()), 50};
}

QSize SubmitButton::minimumSizeHint() const { return sizeHint(); }

void SubmitButton::setLoading(bool loading) {
    loading_ = loading;
    refresh();
}

void SubmitButton::refresh() {
    setText(loading_ ? QString() : label_);
    setAccessibleName(label_);
    // disabled_ is set only in the constructor, so only loading changes the enabled state after
    // that.
    setEnabled(!loading_ && !disabled_);
    setProperty("loading", loading_);
    // The sheet matches the loading property only when the button is polished, so it is polished
    // again after each change.
    style()->unpolish(this);
    style()->polish(this);
    spinner_->setVisible(loading_);
    // Centring here covers a change of state; resizeEvent does the same after a change of size.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void SubmitButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

} // namespace tillora
