/*
 * Shared factory functions for the icons and small controls used by the purchase and vendor
 * screens. Each icon function passes a fixed piece of SVG line markup, together with the caller's
 * colour, to icons::lineIcon, so one drawing can be tinted differently at each use. The widget
 * builders create a control parented to the given widget and fix its size, cursor and font. They
 * style it through theme helpers, so callers only need to place it in a layout and connect its
 * signals.
 */
#include "screens/purchases/purchase_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora::purchase_ui {

// The markup is constant and only the colour changes per call. The same pattern holds for every
// icon function below.
QIcon receiptIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M5 3h14v18l-3-2-2 2-2-2-2 2-2-2-3 2z'/><path d='M9 8h6'/>"
                                          "<path d='M9 12h6'/>"),
                           c);
}
QIcon businessIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M3 21h18'/><path d='M5 21V7l7-4 7 4v14'/><path d='M9 10h2'/>"
                                          "<path d='M13 10h2'/><path d='M9 14h2'/><path d='M13 14h2'/>"),
                           c);
}
QIcon phoneIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M5 3h4l2 5-2.5 1.5a11 11 0 0 0 6 6L16 13l5 2v4a2 2 0 0 1-2 2"
                                          "A16 16 0 0 1 3 5a2 2 0 0 1 2-2z'/>"),
                           c);
}
QIcon mailIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='5' width='18' height='14' rx='2'/><path d='M3 7l9 6 9-6'/>"), c);
}
QIcon editIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M4 20h4L19 9l-4-4L4 16z'/><path d='M13 7l4 4'/>"), c);
}
QIcon deleteIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M4 7h16'/><path d='M10 11v6'/><path d='M14 11v6'/>"
                                          "<path d='M6 7l1 13h10l1-13'/><path d='M9 7V4h6v3'/>"),
                           c);
}
QIcon cartIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M3 4h2l2.5 11h11L21 7H6.5'/><circle cx='9' cy='19' r='1.5'/>"
                                          "<circle cx='17' cy='19' r='1.5'/>"),
                           c);
}
QIcon pendingIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<circle cx='12' cy='12' r='9'/><path d='M12 7v5l3 3'/>"), c);
}
QIcon walletIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<rect x='3' y='6' width='18' height='13' rx='2'/><path d='M16 12h2'/>"
                                          "<path d='M3 9h18'/>"),
                           c);
}

// One string serves as both the object name and the argument to theme::cardSheet. Code that
// searches by name, such as PurchaseIndex::cardValue looking for "summaryCard", therefore stays in
// step with the styling.
QFrame *card(const QString &objectName, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setStyleSheet(theme::cardSheet(objectName));
    return frame;
}

QPushButton *outlineButton(const QIcon &icon, const QString &label, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(icon, label, parent);
    button->setCursor(Qt::PointingHandCursor);
    // The height is fixed at 40 px, so the button lines up with the other 40 px controls
    // regardless of its label length.
    button->setFixedHeight(40);
    button->setIconSize(QSize(18, 18));
    button->setFont(theme::displayFont(theme::textBody, 600));
    // With autoDefault off, a focused button inside a dialog does not become the default button,
    // so pressing Enter does not trigger it.
    button->setAutoDefault(false);
    // theme::padIconButton is a character constant, so it is converted from Latin-1 before being
    // handed to the sheet builder.
    button->setStyleSheet(theme::outlinedButtonSheet(colour, QString::fromLatin1(theme::padIconButton)));
    return button;
}

QPushButton *flatButton(const QIcon &icon, const QString &label, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(icon, label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    button->setFont(theme::displayFont(theme::textCaption, 600));
    button->setAutoDefault(false);
    // The theme's bare sheet supplies the radius and a hover fill of the colour at alpha 24. The
    // rule appended after it sets the text colour and tighter padding for these small inline
    // buttons.
    button->setStyleSheet(theme::bareButtonSheet(theme::radiusTag, theme::withAlpha(colour, 24)) +
                          QStringLiteral("QPushButton { color: %1; padding: 4px 8px; }").arg(theme::css(colour)));
    return button;
}

// Shows only the first character of the name in capitals, so an empty name gives an empty badge.
QLabel *avatar(const QString &name, int diameter, QWidget *parent) {
    auto *label = new QLabel(name.left(1).toUpper(), parent);
    label->setObjectName(QStringLiteral("avatar"));
    label->setFixedSize(diameter, diameter);
    label->setAlignment(Qt::AlignCenter);
    // Font and corner radius both scale with the diameter. For example, diameter 40 gives a font
    // size of 16.8 and a 20px radius, which makes the square label a circle. For an odd diameter,
    // integer division rounds the radius down.
    label->setFont(theme::displayFont(diameter * 0.42, 700));
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                             .arg(theme::css(theme::brandTint(30)), theme::css(theme::brand()))
                             .arg(diameter / 2));
    return label;
}

// A single-line edit with a fixed 42 px height. Its look and text size come from theme helpers
// rather than a style sheet written here.
QLineEdit *field(const QString &hint, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setFixedHeight(42);
    theme::setLook(edit, theme::Look::field);
    theme::setPixelSize(edit, theme::textBody);
    return edit;
}

} // namespace tillora::purchase_ui
