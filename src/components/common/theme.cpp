/*
 * Turns the theme's colour roles, metric tokens and paddings into fonts, a palette and Qt style
 * sheet text. sheet() is the core: it replaces each @name or @name/alpha token with a shape's text
 * or a colour role's CSS, and most other helpers format their colours through css().
 * applicationSheet first fills its own braced placeholders with colours mixed from the brand, then
 * hands the text to sheet() for the @ tokens. setLook and setLookFlag set dynamic properties that
 * the application sheet matches, and re-polish the widget so a change shows at once.
 */
#include "components/common/theme.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

#include "models/restaurant_table.h"

namespace tillora::theme {

// The size is rounded with a floor of 1, and the weight is clamped into 1 to 1000 before the cast
// to QFont::Weight, so a weight of 0 or 2000 never reaches Qt out of range.
QFont displayFont(double pixelSize, int weight) {
    QFont font(displayFamily());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

// The widget's current font is copied, so family and weight stay and only the pixel size changes.
void setPixelSize(QWidget *widget, int pixelSize) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

QString css(const QColor &color) {
    // Opaque colours become #rrggbb. Others become #aarrggbb, with alpha first, which is the form
    // Qt style sheets read: alpha 20 gives a leading 14 in hex.
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

namespace {

using Role = QColor (*)();

// Searches a table built from TILLORA_COLOUR_ROLES linearly and returns the role's function, or
// null for an unknown name.
Role roleNamed(QStringView name) {
    struct Entry {
        QStringView name;
        Role role;
    };
    // The same table that makes the functions, so a role is a token as soon as it exists.
#define TILLORA_ROLE_ENTRY(roleName, rgba) {u"" #roleName, roleName},
    static const Entry roles[] = {TILLORA_COLOUR_ROLES(TILLORA_ROLE_ENTRY)};
#undef TILLORA_ROLE_ENTRY
    for (const Entry &entry : roles)
        if (entry.name == name) return entry.role;
    return nullptr;
}

// The text of a shape token ("12px", "0 18px"), or none for a name that is not one.
std::optional<QString> shapeNamed(QStringView name) {
    struct Entry {
        QStringView name;
        QString text;
    };
// A metric token becomes its number with px appended, so 12 gives "12px". A padding token keeps
// its text as written.
#define TILLORA_METRIC_ENTRY(tokenName, px) {u"" #tokenName, QString::number(px) + QStringLiteral("px")},
#define TILLORA_PADDING_ENTRY(tokenName, text) {u"" #tokenName, QStringLiteral(text)},
    static const Entry shapes[] = {TILLORA_METRIC_TOKENS(TILLORA_METRIC_ENTRY) TILLORA_PADDING_TOKENS(TILLORA_PADDING_ENTRY)};
#undef TILLORA_METRIC_ENTRY
#undef TILLORA_PADDING_ENTRY
    for (const Entry &entry : shapes)
        if (entry.name == name) return entry.text;
    return std::nullopt;
}

} // namespace

// Copies the text piece by piece: first the span before each token, then the token's replacement.
// A shape name is used only when no alpha suffix follows it; a token with a suffix must name a
// colour role.
QString sheet(const QString &text) {
    // Matches @ followed by letters, optionally followed by / and digits. The regex is static, so
    // it is compiled once.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/([0-9]+))?"));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (const std::optional<QString> shape = shapeNamed(m.capturedView(1)); shape && !m.hasCaptured(2)) {
            out += *shape;
            continue;
        }
        const Role role = roleNamed(m.capturedView(1));
        // An unknown name aborts the program through qFatal instead of producing a broken sheet.
        // This includes a shape name given an alpha suffix, unless that name is also a colour
        // role.
        if (!role) qFatal("theme::sheet: no colour role or shape \"%s\"", qPrintable(m.captured(0)));
        QColor color = role();
        // The number is an alpha out of 255, not a percentage: /40 is about 16 percent opacity.
        if (m.hasCaptured(2)) color.setAlpha(m.captured(2).toInt());
        out += css(color);
    }
    // Appends the rest of the text after the last token, or the whole text when there were no
    // tokens.
    out += QStringView(text).mid(from);
    return out;
}

QString filledButtonSheet(const QColor &fill, int radius, const QString &padding) {
    // An empty padding leaves the declaration out, so the button keeps whatever padding other
    // rules give it.
    const QString pad = padding.isEmpty() ? QString() : QStringLiteral(" padding: %1;").arg(padding);
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;%4 }"
                          "QPushButton:hover { background: %5; }"
                          "QPushButton:pressed { background: %6; }"
                          "QPushButton:disabled { background: %7; color: %8; }")
        .arg(css(fill), css(onFill()), QString::number(radius), pad, css(fill.darker(112)), css(fill.darker(130)),
             css(disabledButton()), css(onDisabled()));
}

QString outlinedButtonSheet(const QColor &ink, const QString &padding) {
    // The multi-argument arg fills placeholders by number, not by their order in the text, so %4
    // (the radius) may come before %2 (the padding). %1 is used for both the text and the border
    // colour.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1;"
                          " border-radius: %4px; padding: %2; }"
                          "QPushButton:hover { background: %3; }")
        .arg(css(ink), padding, css(withAlpha(ink, 24)), QString::number(radiusControl));
}

QString chipSheet(const ChipLook &look) {
    // The edge is a 1px solid border only when look.edge is valid; otherwise the border is none.
    // The corner radius comes from pill(look.height).
    QString rule = QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: %4px; padding: %5;")
                       .arg(css(look.ground), css(look.ink),
                            look.edge.isValid() ? QStringLiteral("1px solid ") + css(look.edge) : QStringLiteral("none"),
                            QString::number(pill(look.height)), look.padding);
    // A size or weight of zero or less is left out of the rule, so it is inherited.
    if (look.fontSize > 0) rule += QStringLiteral(" font-size: %1px;").arg(look.fontSize);
    if (look.weight > 0) rule += QStringLiteral(" font-weight: %1;").arg(look.weight);
    rule += QStringLiteral(" }");
    QString hover;
    if (look.hover.isValid()) hover += QStringLiteral(" background: %1;").arg(css(look.hover));
    if (look.hoverEdge.isValid()) hover += QStringLiteral(" border-color: %1;").arg(css(look.hoverEdge));
    // A hover rule is written only when it has at least one declaration, so an empty :hover block
    // never appears.
    if (!hover.isEmpty()) rule += QStringLiteral("QPushButton:hover {%1 }").arg(hover);
    return rule;
}

QString iconTileSheet(const QColor &tint) {
    return QStringLiteral("QLabel { background: %1; border: none; border-radius: %2px; }").arg(css(tint), QString::number(radiusControl));
}

QString tagSheet(const QColor &ink, const QColor &ground, int radius, const QString &padding) {
    return QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4; }")
        .arg(css(ink), css(ground), QString::number(radius), padding);
}

namespace {

// "transparent" for no colour, so a sheet reads as it always has.
QString groundCss(const QColor &ground) { return ground.isValid() ? css(ground) : QStringLiteral("transparent"); }

// QString::number drops trailing zeros, so 1.5 gives "1.5px" and 2.0 gives "2px".
QString px(double width) { return QString::number(width) + QStringLiteral("px"); }

QString bareSheet(const QString &widget, int radius, const QColor &hover) {
    // Corners are written only for a positive radius, and a hover rule only for a valid colour.
    // The rule always removes the border and clears the background.
    const QString corners = radius > 0 ? QStringLiteral(" border-radius: %1px;").arg(radius) : QString();
    QString text = QStringLiteral("%1 { border: none;%2 background: transparent; }").arg(widget, corners);
    if (hover.isValid()) text += QStringLiteral("%1:hover { background: %2; }").arg(widget, css(hover));
    return text;
}

} // namespace

QString fieldSheet(const FieldLook &look) {
    // look.widget is Latin-1 text and becomes the selector of both the main rule and the focus
    // rule.
    const QString widget = QString::fromLatin1(look.widget);
    QString rule = QStringLiteral("%1 { border: 1px solid %2; border-radius: %3px; background: %4;")
                       .arg(widget, css(border()), QString::number(look.radius), css(surface()));
    if (!look.padding.isEmpty()) rule += QStringLiteral(" padding: %1;").arg(look.padding);
    if (look.fontSize > 0) rule += QStringLiteral(" font-size: %1px;").arg(look.fontSize);
    rule += QStringLiteral(" }");
    // A focus border of zero or less writes no :focus rule, so a focused field looks the same as
    // an unfocused one.
    if (look.focusBorder > 0)
        rule += QStringLiteral("%1:focus { border: %2 solid %3; }").arg(widget, px(look.focusBorder), css(brand()));
    return rule;
}

QString bareButtonSheet(int radius, const QColor &hover) { return bareSheet(QStringLiteral("QPushButton"), radius, hover); }

QString bareToolButtonSheet(int radius, const QColor &hover) {
    return bareSheet(QStringLiteral("QToolButton"), radius, hover);
}

QString clearScrollSheet() { return QStringLiteral("QScrollArea { background: transparent; }"); }
QString bareIconSheet() { return QStringLiteral("background: transparent; border: none;"); }

QString scrollGroundSheet(const QColor &ground) {
    // The second selector reaches the content widget inside the viewport, so the ground also shows
    // behind the content and not only around it.
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }").arg(groundCss(ground));
}

QString cardSheet(const QString &objectName, int radius, const QColor &edge, double edgeWidth) {
    // The #name selector styles only the widget with that object name, so its children do not
    // inherit the card's border and ground.
    return QStringLiteral("#%1 { background: %2; border: %3 solid %4; border-radius: %5px; }")
        .arg(objectName, css(surface()), px(edgeWidth), css(edge), QString::number(radius));
}

QString groundSheet(const QString &objectName, const QColor &ground, int radius) {
    return QStringLiteral("#%1 { background: %2; border-radius: %3px; }").arg(objectName, css(ground), QString::number(radius));
}

namespace {

// Mixes c towards white (amount > 0) in sRGB; enough for tints of one seed colour.
QColor mixedWithWhite(const QColor &c, qreal amount) {
    // Each channel moves amount of the way towards 1: a channel at 0.2 with amount 0.97 gives 0.2
    // + 0.8 × 0.97 = 0.976. The result is opaque, whatever c's alpha was.
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount);
}

QColor mixedWithBlack(const QColor &c, qreal amount) {
    // Scales each channel by 1 − amount, so 0.55 keeps 45 percent of each. The result is opaque.
    return QColor::fromRgbF(c.redF() * (1 - amount), c.greenF() * (1 - amount), c.blueF() * (1 - amount));
}

// The window ground and the brand's pale container, both derived from the brand.
QColor windowGround() { return mixedWithWhite(brand(), 0.97); }
QColor brandContainer() { return mixedWithWhite(brand(), 0.86); }

} // namespace

QPalette palette() {
    // Starts from a default QPalette and changes only the roles set below; every other role keeps
    // Qt's default.
    QPalette p;
    p.setColor(QPalette::Window, windowGround());
    p.setColor(QPalette::WindowText, paletteText());
    p.setColor(QPalette::Base, surface());
    p.setColor(QPalette::AlternateBase, brandContainer());
    p.setColor(QPalette::Text, paletteText());
    p.setColor(QPalette::PlaceholderText, outline());
    p.setColor(QPalette::Button, surface());
    p.setColor(QPalette::ButtonText, brand());
    p.setColor(QPalette::Highlight, brand());
    p.setColor(QPalette::HighlightedText, onFill());
    p.setColor(QPalette::Link, brand());
    p.setColor(QPalette::ToolTipBase, paletteText());
    p.setColor(QPalette::ToolTipText, onFill());
    p.setColor(QPalette::BrightText, errorText());
    // setColor without a group sets the colour in every group, so these Disabled entries must come
    // after the general ones to override them.
    p.setColor(QPalette::Disabled, QPalette::Text, outline());
    p.setColor(QPalette::Disabled, QPalette::WindowText, outline());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, outline());
    return p;
}

// Braced placeholders are replaced before sheet() runs, because sheet() knows only @ tokens and
// leaves braces as they are.
QString applicationSheet() {
    // Menus and completer pop-ups get the drop-downs' frame. Buttons take the brand fill when they
    // ask for it with the property primary (or the light tint with secondary); the rest follow the
    // palette.
    QString text = QStringLiteral(R"(
QMainWindow { background: {surface}; }
QPushButton[primary="true"] { background: {primary}; color: {onPrimary}; border: none; border-radius: @radiusControl; }
QPushButton[primary="true"]:hover { background: {hover}; }
QPushButton[primary="true"]:pressed { background: {pressed}; }
QPushButton[primary="true"]:disabled { background: {disabled}; color: {outline}; }
QPushButton[secondary="true"] { background: {container}; color: {onContainer}; border: none; border-radius: @radiusControl; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
  selection-background-color: {primary}; selection-color: {onPrimary};
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {
  border: 2px solid {primary}; border-radius: @radiusTag;
}
QTabBar::tab:selected { color: {primary}; }
QListView::item:selected, QTreeView::item:selected, QTableView::item:selected { background: {primary}; color: {onPrimary}; }
QMenu { background: {surfaceVariant}; color: {onSurface}; border: 1px solid {line}; border-radius: @radiusControl; padding: 4px; }
QMenu::item { padding: 6px 20px; border-radius: @radiusTag; }
QMenu::item:selected { background: {primary}; color: {onPrimary}; }
QMenu::item:disabled { color: {outline}; }
QMenu::separator { height: 1px; background: {line}; margin: 4px 8px; }
QComboBox { combobox-popup: 0; }
QComboBoxPrivateContainer { background: transparent; border: none; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 26px; border: none; }
QComboBox::down-arrow { image: url(:/assets/images/chevron-down.svg); width: 12px; height: 12px; }
QComboBox QAbstractItemView, QAbstractItemView[popupList="true"] {
  background: {surfaceVariant}; color: {onSurface}; border: 1px solid {line}; border-radius: @radiusControl;
  padding: 4px; outline: none; font-size: @textLabel;
  selection-background-color: @brandChosen; selection-color: {onSurface};
}
QComboBox QAbstractItemView::item, QAbstractItemView[popupList="true"]::item {
  min-height: 34px; padding: 0 10px; border-radius: @radiusTag;
}
QComboBox QAbstractItemView::item:hover, QAbstractItemView[popupList="true"]::item:hover { background: @brandWash; }
QComboBox QAbstractItemView::item:selected, QAbstractItemView[popupList="true"]::item:selected {
  background: @brandChosen; color: {primary};
}
QCalendarWidget QWidget#qt_calendar_navigationbar { background: {primary}; min-height: 44px; }
QCalendarWidget QToolButton {
  color: {onPrimary}; background: transparent; border: none; border-radius: @radiusTag;
  font-size: @textLabel; font-weight: 600; padding: 4px 8px;
}
QCalendarWidget QToolButton:hover { background: @onFill/40; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QSpinBox { color: {onPrimary}; background: transparent; border: none; font-size: @textLabel; }
QCalendarWidget QAbstractItemView { font-size: @textBody; outline: none;
  selection-background-color: {primary}; selection-color: {onPrimary}; }
QDialog[look="dialog"] { background: @surface; }
QDialog[look="dialog"] QLabel#dialogTitle { font-family: "{heading}"; font-weight: 700; font-size: @textTitle; color: {primary}; }
QDialog[look="dialog"] QFileDialog { background: @surface; }
QDialog[look="dialog"] QTreeView, QDialog[look="dialog"] QListView {
  background: @surface; border: 1px solid @cardBorder; border-radius: @radiusControl; padding: 4px; outline: none;
}
QDialog[look="dialog"] QLineEdit, QDialog[look="dialog"] QComboBox {
  background: @surface; border: 1px solid @border; border-radius: @radiusControl; padding: @padField; min-height: 32px;
}
QDialog[look="dialog"] QPushButton {
  background: @surface; color: {primary}; border: 1px solid @brand/90; border-radius: @radiusControl;
  padding: @padButton; min-height: 34px; font-weight: 600;
}
QDialog[look="dialog"] QPushButton:hover { background: @brandWash; }
QDialog[look="dialog"] QPushButton:default { background: {primary}; color: {onPrimary}; border: none; }
QDialog[look="dialog"] QPushButton:disabled { background: @disabledFill; color: {outline}; border: none; }
QDialog[look="dialog"] QToolButton { background: transparent; border: none; border-radius: @radiusTag; padding: 4px; }
QDialog[look="dialog"] QToolButton:hover { background: @iconHover; }
QDialog[look="dialog"] QHeaderView::section { background: @surface; color: @textGrey; border: none;
  border-bottom: 1px solid @rule; padding: 4px 8px; font-weight: 600; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: {line}; border-radius: {scrollCorner}; min-height: 32px; }
QScrollBar::handle:horizontal { background: {line}; border-radius: {scrollCorner}; min-width: 32px; }
QScrollBar::handle:hover { background: {outline}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { background: {tooltip}; color: {onPrimary}; border: none; padding: 4px 8px; }
QLabel[role="title"] { font-family: "{heading}"; font-weight: 700; color: {primary}; }
*[look="card"] { background: @surface; border: 1px solid @border; border-radius: @radiusCard; }
*[look="washCard"] { background: @brandWash; border: 1px solid @brandWashBorder; border-radius: @radiusCard; }
*[look="chosenCard"] { background: @brand/20; border: 1px solid @brand/90; border-radius: @radiusCard; }
*[look="panel"] { background: @surface; border-radius: @radiusPanel; }
*[look="emptyPanel"] { background: @emptyGround; border-radius: @radiusPanel; }
*[look="surface"] { background: @surface; }
*[look="clear"] { background: transparent; }
*[look="divider"] { background: @border; border: none; }
*[look="rule"] { background: @rule; border: none; }
QLineEdit[look="field"], QPlainTextEdit[look="field"] {
  border: 1px solid @border; border-radius: @radiusControl; background: @surface;
}
QLineEdit[look="field"] { padding: @padField; }
QPlainTextEdit[look="field"] { padding: @padText; }
QLineEdit[look="field"]:focus, QPlainTextEdit[look="field"]:focus { border: 2px solid @brand; }
*[look="form"] QLineEdit, *[look="form"] QComboBox {
  border: 1px solid @border; border-radius: @radiusControl; background: @surface; padding: @padField; color: @textDark;
}
*[look="form"] QLineEdit:focus, *[look="form"] QComboBox:focus { border: 2px solid @brand; }
*[look="form"] QLineEdit:disabled { background: @disabledFill; color: @textGrey; }
*[look="form"] QLineEdit[invalid="true"], *[look="form"] QComboBox[invalid="true"] { border: 2px solid @failure; }
*[look="form"] QComboBox::drop-down { border: none; width: 28px; }
QLineEdit[look="bareField"], QLineEdit[look="bareField"]:focus { border: none; background: transparent; }
QListView[look="list"] { background: transparent; outline: none; }
QPushButton[look="outlinedButton"] {
  background: @surface; color: @brand; border: 1.5px solid @brand; border-radius: @radiusControl; padding: @padButton;
}
QPushButton[look="outlinedButton"][withIcon="true"] { padding: @padIconButton; }
QPushButton[look="outlinedButton"]:hover { background: @brandWash; }
QPushButton[look="closeButton"] { border: none; background: transparent; border-radius: {closeCorner}; }
QPushButton[look="closeButton"]:hover { background: @iconHover; }
QPushButton[look="selector"] {
  text-align: left; padding: @padField; color: @textDark; background: @surface; border: 1px solid @border;
  border-radius: @radiusControl;
}
QPushButton[look="selector"][chosen="false"] { color: @textGrey; }
)");
    // The braced placeholders stand for colours mixed at run time from the brand and the outline,
    // plus the display family and two corner radii. For example, {pressed} is the brand colour
    // with each channel scaled to 80 percent.
    const std::pair<const char *, QString> tokens[] = {
        {"{primary}", css(brand())},
        {"{onPrimary}", css(onFill())},
        {"{container}", css(brandContainer())},
        {"{onContainer}", css(mixedWithBlack(brand(), 0.55))},
        {"{pressed}", css(mixedWithBlack(brand(), 0.2))},
        {"{hover}", css(mixedWithWhite(brand(), 0.12))},
        {"{disabled}", css(disabledButton())},
        {"{outline}", css(outline())},
        {"{surface}", css(windowGround())},
        {"{surfaceVariant}", css(surface())},
        {"{onSurface}", css(paletteText())},
        {"{line}", css(mixedWithWhite(outline(), 0.55))},
        {"{tooltip}", css(paletteText())},
        {"{heading}", displayFamily()},
        {"{closeCorner}", QString::number(pill(closeButtonSize)) + QStringLiteral("px")},
        {"{scrollCorner}", QString::number(pill(6)) + QStringLiteral("px")}, // a handle 6 wide: a 10 px bar less its margins
    };
    // QString::replace changes every occurrence, so a placeholder may appear any number of times
    // in the text.
    for (const auto &[token, value] : tokens) text.replace(QLatin1String(token), value);
    // The @ tokens are resolved last; an unknown one aborts the program through qFatal.
    return sheet(text);
}

// The switch, generated from TILLORA_LOOKS, returns each Look's enumerator name as text. A value
// outside the enum falls through to the empty string.
const char *lookName(Look look) {
    switch (look) {
#define TILLORA_LOOK_CASE(name) \
    case Look::name: return #name;
        TILLORA_LOOKS(TILLORA_LOOK_CASE)
#undef TILLORA_LOOK_CASE
    }
    return "";
}

namespace {

// A property selector is matched when the widget is polished; one polished already is polished again.
void repolish(QWidget *widget) {
    // A widget that is not yet polished will match its properties when it is first polished, so
    // only a polished widget needs to be unpolished and polished again.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

void setLook(QWidget *widget, Look look) {
    widget->setProperty("look", QString::fromLatin1(lookName(look)));
    // withIcon lets the sheet's [withIcon="true"] rule give an icon button its own padding. It is
    // read when setLook runs, so an icon set later is not reflected until setLook is called again.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) button->setProperty("withIcon", !button->icon().isNull());
    repolish(widget);
}

void setLookFlag(QWidget *widget, const char *name, bool on) {
    // The sheet matches such flags as [chosen="false"] or [invalid="true"], and a bool property
    // reads as "true" or "false" for that.
    widget->setProperty(name, on);
    repolish(widget);
}

QColor tableStatusInk(TableStatus status) {
    switch (status) {
    case TableStatus::available: return tableAvailable();
    case TableStatus::reserved: return tableReserved();
    case TableStatus::onDine: return tableOnDine();
    case TableStatus::unpaid: return tableUnpaid();
    }
    // A value outside the four statuses falls back to the colours for available.
    return tableAvailable();
}

QColor tableStatusGround(TableStatus status) {
    switch (status) {
    case TableStatus::available: return tableAvailableGround();
    case TableStatus::reserved: return tableReservedGround();
    case TableStatus::onDine: return tableOnDineGround();
    case TableStatus::unpaid: return tableUnpaidGround();
    }
    // A value outside the four statuses falls back to the ground for available.
    return tableAvailableGround();
}

QString fillSheet(const QColor &color) { return QStringLiteral("background: %1;").arg(css(color)); }

QString inkSheet(const QColor &color) { return QStringLiteral("color: %1;").arg(css(color)); }

void fillWithPageGround(QWidget *page) {
    // autoFillBackground makes the page paint its palette's Window colour. Only that role is
    // changed, on a copy of the page's palette.
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, pageGround());
    page->setPalette(p);
}

void paintTintedCard(QWidget *card) {
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = brand();
    // The card is filled with the brand colour at alpha 24, or 40 while the mouse is over it.
    // underMouse is read only at paint time, so a hover change shows only when the card is
    // repainted.
    fill.setAlpha(card->underMouse() ? 40 : 24);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(card->rect()), radiusCard, radiusCard);
}

} // namespace tillora::theme
