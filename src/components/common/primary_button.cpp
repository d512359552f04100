#include "components/common/primary_button.h"

#include <QGraphicsDropShadowEffect>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora {

QPushButton *primaryButton(const QIcon &icon, const QString &label, std::function<void()> onPressed,
                           const PrimaryButtonOptions &options, QWidget *parent) {
    auto *button = new QPushButton(icons::tinted(icon, Qt::white), label, parent);
    button->setObjectName(QStringLiteral("primaryButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    button->setFont(theme::displayFont(15, 600));
    button->setMinimumHeight(42);
    const QColor bg = options.backgroundColor;
    button->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: %1; color: @onFill; border: none; border-radius: 10px;"
                                                      " padding: 0 20px; }"
                                                      "QPushButton:hover { background: %2; }"
                                                      "QPushButton:pressed { background: %3; }"))
                              .arg(theme::css(bg), theme::css(bg.darker(112)), theme::css(bg.darker(130))));
    if (onPressed) QObject::connect(button, &QPushButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

QPushButton *textButton(const QString &label, const QColor &color, QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::displayFont(15, 600));
    button->setMinimumHeight(42);
    button->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 10px;"
                                                      " padding: 0 16px; }"
                                                      "QPushButton:hover { background: @brand/20; }"
                                                      "QPushButton:pressed { background: @brand/40; }"))
                              .arg(theme::css(color)));
    return button;
}

QPushButton *headerButton(const QIcon &icon, const QString &label, HeaderButtonStyle style, int iconSize,
                          QWidget *parent) {
    auto *button = new QPushButton(icon, label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(42);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFont(theme::displayFont(15, 600));
    button->setAutoDefault(false);
    const QColor brand = theme::brand();
    if (style == HeaderButtonStyle::filled) {
        button->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: %1; color: @onFill; border: none; border-radius: 10px;"
                                                          " padding: 0 18px 0 14px; }"
                                                          "QPushButton:hover { background: %2; }"))
                                  .arg(theme::css(brand), theme::css(brand.darker(112))));
        auto *raise = new QGraphicsDropShadowEffect(button);
        raise->setBlurRadius(12);
        raise->setOffset(0, 2);
        raise->setColor(theme::shadow(50));
        button->setGraphicsEffect(raise);
    } else {
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1;"
                                             " border-radius: 10px; padding: 0 18px 0 14px; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(theme::css(brand), theme::css(QColor(brand.red(), brand.green(), brand.blue(), 24))));
    }
    return button;
}

} // namespace tillora
