#include "components/common/theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

namespace tillora::theme {

QFont displayFont(double pixelSize, int weight) {
    QFont font(displayFamily());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

QString css(const QColor &color) {
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

namespace {

using Role = QColor (*)();

Role roleNamed(QStringView name) {
    struct Entry {
        QStringView name;
        Role role;
    };
    static const Entry roles[] = {
        {u"brand", brand},
        {u"brandDark", brandDark},
        {u"brandWash", brandWash},
        {u"brandWashBorder", brandWashBorder},
        {u"brandWashHover", brandWashHover},
        {u"brandChosen", brandChosen},
        {u"productHover", productHover},
        {u"productTile", productTile},
        {u"surface", surface},
        {u"pageGround", pageGround},
        {u"counterGround", counterGround},
        {u"panelGround", panelGround},
        {u"emptyGround", emptyGround},
        {u"listGround", listGround},
        {u"rowShade", rowShade},
        {u"rowAlternate", rowAlternate},
        {u"rowCurrent", rowCurrent},
        {u"rowHover", rowHover},
        {u"cardHover", cardHover},
        {u"stepperGround", stepperGround},
        {u"pictureGround", pictureGround},
        {u"iconHover", iconHover},
        {u"keyFill", keyFill},
        {u"disabledFill", disabledFill},
        {u"quietGround", quietGround},
        {u"quietFill", quietFill},
        {u"quietFillStrong", quietFillStrong},
        {u"scrim", scrim},
        {u"border", border},
        {u"cardBorder", cardBorder},
        {u"rule", rule},
        {u"ruleLight", ruleLight},
        {u"textDark", textDark},
        {u"textGrey", textGrey},
        {u"textMuted", textMuted},
        {u"chipText", chipText},
        {u"textFaint", textFaint},
        {u"paletteText", paletteText},
        {u"outline", outline},
        {u"errorText", errorText},
        {u"ink", ink},
        {u"onFill", onFill},
        {u"disabledButton", disabledButton},
        {u"disabledSubmit", disabledSubmit},
        {u"onDisabled", onDisabled},
        {u"onDisabledSubmit", onDisabledSubmit},
        {u"onDisabledBig", onDisabledBig},
        {u"success", success},
        {u"successDark", successDark},
        {u"successDeep", successDeep},
        {u"successLight", successLight},
        {u"successWash", successWash},
        {u"successWashBorder", successWashBorder},
        {u"customerFill", customerFill},
        {u"failure", failure},
        {u"danger", danger},
        {u"dangerDark", dangerDark},
        {u"dangerDeep", dangerDeep},
        {u"failureWash", failureWash},
        {u"chosenOrderType", chosenOrderType},
        {u"notice", notice},
        {u"pending", pending},
        {u"partial", partial},
        {u"unpaid", unpaid},
        {u"accentBlue", accentBlue},
        {u"accentBlueDark", accentBlueDark},
        {u"accentBlueMid", accentBlueMid},
        {u"accentBlueBright", accentBlueBright},
        {u"accentGreen", accentGreen},
        {u"accentGreenDark", accentGreenDark},
        {u"accentPurple", accentPurple},
        {u"accentPurpleMid", accentPurpleMid},
        {u"accentDeepPurple", accentDeepPurple},
        {u"accentIndigo", accentIndigo},
        {u"accentCyan", accentCyan},
        {u"accentBlueGrey", accentBlueGrey},
        {u"optionFill", optionFill},
        {u"optionBorder", optionBorder},
        {u"tableAvailable", tableAvailable},
        {u"tableAvailableGround", tableAvailableGround},
        {u"tableReserved", tableReserved},
        {u"tableReservedGround", tableReservedGround},
        {u"tableOnDine", tableOnDine},
        {u"tableOnDineGround", tableOnDineGround},
        {u"tableUnpaid", tableUnpaid},
        {u"tableUnpaidGround", tableUnpaidGround},
        {u"vatHeader", vatHeader},
        {u"vatSales", vatSales},
        {u"vatPurchases", vatPurchases},
        {u"vatNet", vatNet},
        {u"pictureTop", pictureTop},
        {u"pictureBottom", pictureBottom},
        {u"pictureSun", pictureSun},
        {u"pictureHillFar", pictureHillFar},
        {u"pictureHillNear", pictureHillNear},
        {u"pictureIdle", pictureIdle},
    };
    for (const Entry &entry : roles)
        if (entry.name == name) return entry.role;
    return nullptr;
}

} // namespace

QString sheet(const QString &text) {
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/([0-9]+))?"));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Role role = roleNamed(m.capturedView(1));
        if (!role) qFatal("theme::sheet: no colour role \"%s\"", qPrintable(m.captured(1)));
        QColor color = role();
        if (m.hasCaptured(2)) color.setAlpha(m.captured(2).toInt());
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += css(color);
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString filledButtonSheet(const QColor &fill, int radius, const QString &padding) {
    const QString pad = padding.isEmpty() ? QString() : QStringLiteral(" padding: %1;").arg(padding);
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;%4 }"
                          "QPushButton:hover { background: %5; }"
                          "QPushButton:pressed { background: %6; }")
        .arg(css(fill), css(onFill()), QString::number(radius), pad, css(fill.darker(112)), css(fill.darker(130)));
}

QString outlinedButtonSheet(const QColor &ink, const QString &padding) {
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1;"
                          " border-radius: 10px; padding: %2; }"
                          "QPushButton:hover { background: %3; }")
        .arg(css(ink), padding, css(withAlpha(ink, 24)));
}

namespace {

// "transparent" for no colour, so a sheet reads as it always has.
QString groundCss(const QColor &ground) { return ground.isValid() ? css(ground) : QStringLiteral("transparent"); }

QString px(double width) { return QString::number(width) + QStringLiteral("px"); }

QString bareSheet(const QString &widget, int radius, const QColor &hover) {
    const QString corners = radius > 0 ? QStringLiteral(" border-radius: %1px;").arg(radius) : QString();
    QString text = QStringLiteral("%1 { border: none;%2 background: transparent; }").arg(widget, corners);
    if (hover.isValid()) text += QStringLiteral("%1:hover { background: %2; }").arg(widget, css(hover));
    return text;
}

} // namespace

QString fieldSheet(const FieldLook &look) {
    const QString widget = QString::fromLatin1(look.widget);
    QString rule = QStringLiteral("%1 { border: 1px solid %2; border-radius: %3px; background: %4;")
                       .arg(widget, css(border()), QString::number(look.radius), css(surface()));
    if (!look.padding.isEmpty()) rule += QStringLiteral(" padding: %1;").arg(look.padding);
    if (look.fontSize > 0) rule += QStringLiteral(" font-size: %1px;").arg(look.fontSize);
    rule += QStringLiteral(" }");
    if (look.focusBorder > 0)
        rule += QStringLiteral("%1:focus { border: %2 solid %3; }").arg(widget, px(look.focusBorder), css(brand()));
    return rule;
}

QString bareFieldSheet() { return QStringLiteral("QLineEdit, QLineEdit:focus { border: none; background: transparent; }"); }

QString bareButtonSheet(int radius, const QColor &hover) { return bareSheet(QStringLiteral("QPushButton"), radius, hover); }

QString bareToolButtonSheet(int radius, const QColor &hover) {
    return bareSheet(QStringLiteral("QToolButton"), radius, hover);
}

QString clearScrollSheet() { return QStringLiteral("QScrollArea { background: transparent; }"); }

QString scrollGroundSheet(const QColor &ground) {
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }").arg(groundCss(ground));
}

QString clearListSheet() { return QStringLiteral("QListView { background: transparent; }"); }

QString clearSheet(const QString &objectName) { return QStringLiteral("#%1 { background: transparent; }").arg(objectName); }

QString cardSheet(const QString &objectName, int radius, const QColor &edge, double edgeWidth) {
    return QStringLiteral("#%1 { background: %2; border: %3 solid %4; border-radius: %5px; }")
        .arg(objectName, css(surface()), px(edgeWidth), css(edge), QString::number(radius));
}

QString groundSheet(const QString &objectName, const QColor &ground, int radius) {
    return QStringLiteral("#%1 { background: %2; border-radius: %3px; }").arg(objectName, css(ground), QString::number(radius));
}

namespace {

// Mixes c towards white (amount > 0) in sRGB; enough for tints of one seed colour.
QColor mixedWithWhite(const QColor &c, qreal amount) {
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount);
}

QColor mixedWithBlack(const QColor &c, qreal amount) {
    return QColor::fromRgbF(c.redF() * (1 - amount), c.greenF() * (1 - amount), c.blueF() * (1 - amount));
}

// The window ground and the brand's pale container, both derived from the brand.
QColor windowGround() { return mixedWithWhite(brand(), 0.97); }
QColor brandContainer() { return mixedWithWhite(brand(), 0.86); }

} // namespace

QPalette palette() {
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
    p.setColor(QPalette::Disabled, QPalette::Text, outline());
    p.setColor(QPalette::Disabled, QPalette::WindowText, outline());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, outline());
    return p;
}

QString applicationSheet() {
    // Menus and completer pop-ups get the drop-downs' frame. Buttons take the brand fill when they
    // ask for it with the property primary (or the light tint with secondary); the rest follow the
    // palette.
    QString text = QStringLiteral(R"(
QMainWindow { background: {surface}; }
QPushButton[primary="true"] { background: {primary}; color: {onPrimary}; border: none; border-radius: 8px; }
QPushButton[primary="true"]:hover { background: {hover}; }
QPushButton[primary="true"]:pressed { background: {pressed}; }
QPushButton[primary="true"]:disabled { background: {disabled}; color: {outline}; }
QPushButton[secondary="true"] { background: {container}; color: {onContainer}; border: none; border-radius: 8px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
  selection-background-color: {primary}; selection-color: {onPrimary};
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {
  border: 2px solid {primary}; border-radius: 6px;
}
QTabBar::tab:selected { color: {primary}; }
QListView::item:selected, QTreeView::item:selected, QTableView::item:selected { background: {primary}; color: {onPrimary}; }
QMenu { background: {surfaceVariant}; color: {onSurface}; border: 1px solid {line}; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 6px 20px; border-radius: 6px; }
QMenu::item:selected { background: {primary}; color: {onPrimary}; }
QMenu::item:disabled { color: {outline}; }
QMenu::separator { height: 1px; background: {line}; margin: 4px 8px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 26px; border: none; }
QComboBox::down-arrow { image: url(:/assets/images/chevron-down.svg); width: 12px; height: 12px; }
QComboBox QAbstractItemView, QAbstractItemView[popupList="true"] {
  background: {surfaceVariant}; border: 1px solid {line}; border-radius: 8px; outline: none;
  selection-background-color: {primary}; selection-color: {onPrimary};
}
QAbstractItemView[popupList="true"]::item { padding: 4px 8px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: {line}; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: {line}; border-radius: 3px; min-width: 32px; }
QScrollBar::handle:hover { background: {outline}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { background: {tooltip}; color: {onPrimary}; border: none; padding: 4px 8px; }
QLabel[role="title"] { font-family: "{heading}"; font-weight: 700; color: {primary}; }
)");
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
    };
    for (const auto &[token, value] : tokens) text.replace(QLatin1String(token), value);
    return text;
}

QString fillSheet(const QColor &color) { return QStringLiteral("background: %1;").arg(css(color)); }

QString inkSheet(const QColor &color) { return QStringLiteral("color: %1;").arg(css(color)); }

void fillWithPageGround(QWidget *page) {
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, pageGround());
    page->setPalette(p);
}

void paintTintedCard(QWidget *card) {
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = brand();
    fill.setAlpha(card->underMouse() ? 40 : 24);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(card->rect()), 12, 12);
}

} // namespace tillora::theme
