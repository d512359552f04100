/*
 * Builds the app's three kinds of styled push button: the filled primary button, the flat text
 * button and the page-header button. Each sets a pointing cursor, the display font at weight 600
 * and a height of 42, then takes its look from a style sheet built by the theme helpers. Only
 * primaryButton wires a press callback; the other two leave the clicked signal to the caller.
 */
#include "components/common/primary_button.h"

#include <QGraphicsDropShadowEffect>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora {

QPushButton *primaryButton(const QIcon &icon, const QString &label, std::function<void()> onPressed,
                           const PrimaryButtonOptions &options, QWidget *parent) {
    // The icon is tinted to the on-fill colour so it matches the label on the filled ground,
    // whatever colour the caller's icon had.
    auto *button = new QPushButton(icons::tinted(icon, theme::onFill()), label, parent);
    button->setObjectName(QStringLiteral("primaryButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    button->setFont(theme::displayFont(theme::textLabel, 600));
    button->setMinimumHeight(42);
    const QColor &bg = options.backgroundColor;
    // filledButtonSheet derives the hover and pressed shades by darkening bg, so any background
    // colour passed in options gets matching states.
    button->setStyleSheet(theme::filledButtonSheet(bg, theme::radiusControl, QString::fromLatin1(theme::padButton)));
    // An empty std::function makes no connection at all. The button is the context object, so the
    // connection ends when the button is destroyed.
    if (onPressed) QObject::connect(button, &QPushButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

QPushButton *textButton(const QString &label, const QColor &color, QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::displayFont(theme::textLabel, 600));
    button->setMinimumHeight(42);
    // theme::sheet replaces only the @ tokens, so %1 passes through it and arg then fills in the
    // text colour. @brand/20 is the brand colour at alpha 20 out of 255.
    button->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: @radiusControl;"
                                                      " padding: @padButton; }"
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
    button->setFont(theme::displayFont(theme::textLabel, 600));
    // Off so that, inside a dialog, the button does not become the default button on focus and
    // react to Enter.
    button->setAutoDefault(false);
    const QString padding = QString::fromLatin1(theme::padIconButton);
    if (style == HeaderButtonStyle::filled) {
        button->setStyleSheet(theme::filledButtonSheet(theme::brand(), theme::radiusControl, padding));
        // Only the filled style is raised. The shadow effect is parented to the button, so it goes
        // away with it.
        auto *raise = new QGraphicsDropShadowEffect(button);
        raise->setBlurRadius(12);
        raise->setOffset(0, 2);
        raise->setColor(theme::shadow(50));
        button->setGraphicsEffect(raise);
    } else {
        button->setStyleSheet(theme::outlinedButtonSheet(theme::brand(), padding));
    }
    return button;
}

} // namespace tillora
