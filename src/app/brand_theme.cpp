/*
 * Derives the application's colours from the one brand seed: brandColors() mixes the seed toward
 * white or black into a set of roles, brandPalette() maps those roles onto palette roles, and
 * brandStyleSheet() fills a template sheet's brace tokens from the same roles and a few more
 * mixes. The palette and the sheet each call brandColors() afresh, so both follow kBrandColor and
 * no state is stored between calls.
 */
#include "app/brand_theme.h"

#include <utility>

#include "app/assets.h"

namespace tillora {

namespace {

// Mixes c towards white (amount > 0) in sRGB; enough for tints of one seed colour.
QColor tint(const QColor &c, qreal amount) {
    // Each channel moves the given fraction of its distance to 1: a channel of 0.4 with amount
    // 0.86 becomes 0.4 + 0.6 × 0.86 = 0.916. Amount 0 keeps the colour, 1 gives white, and the
    // result is always opaque.
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount);
}

// Scales each channel toward black: a channel of 0.4 with amount 0.55 becomes 0.4 × 0.45 = 0.18;
// amount 0 keeps the colour and 1 gives black.
QColor shade(const QColor &c, qreal amount) {
    return QColor::fromRgbF(c.redF() * (1 - amount), c.greenF() * (1 - amount), c.blueF() * (1 - amount));
}

} // namespace

// The container is a near-white tint of the seed and its text a dark shade of it, so the pair
// keeps contrast; surface is tinted only 3 percent. The greys and the error red are fixed and do
// not follow the seed.
BrandColors brandColors() {
    const QColor seed = QColor::fromRgba(kBrandColor);
    BrandColors c;
    c.primary = seed;
    c.onPrimary = Qt::white;
    c.primaryContainer = tint(seed, 0.86);
    c.onPrimaryContainer = shade(seed, 0.55);
    c.surface = tint(seed, 0.97);
    c.surfaceVariant = Qt::white;
    c.onSurface = QColor(0x1a, 0x1c, 0x1a);
    c.outline = QColor(0x70, 0x79, 0x73);
    c.error = QColor(0xba, 0x1a, 0x1a);
    return c;
}

// Roles not set here keep QPalette's defaults. Tooltips invert the scheme with white text on the
// dark onSurface colour, and in the disabled group text, window text and button text all fall to
// the outline grey.
QPalette brandPalette() {
    const BrandColors c = brandColors();
    QPalette p;
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.surfaceVariant);
    p.setColor(QPalette::AlternateBase, c.primaryContainer);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, c.outline);
    p.setColor(QPalette::Button, c.surfaceVariant);
    p.setColor(QPalette::ButtonText, c.primary);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::ToolTipBase, c.onSurface);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::BrightText, c.error);
    p.setColor(QPalette::Disabled, QPalette::Text, c.outline);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.outline);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.outline);
    return p;
}

QString brandStyleSheet() {
    const BrandColors c = brandColors();
    // Screens style their own controls; this sheet only sets what they leave alone, and sets no
    // font sizes or paddings of controls (a sheet's font beats QWidget::setFont). Menus and completer
    // pop-ups get the drop-downs' frame. Buttons take the brand fill when they ask for it with the
    // property primary (or the light tint with secondary); the rest follow the palette.
    QString sheet = QStringLiteral(R"(
QMainWindow { background: {surface}; }
QPushButton[primary="true"] { background: {primary}; color: {onPrimary}; border: none; border-radius: 8px; }
QPushButton[primary="true"]:hover { background: {hover}; }
QPushButton[primary="true"]:pressed { background: {pressed}; }
QPushButton[primary="true"]:disabled { background: #c9d0cb; color: {outline}; }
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
QToolTip { background: #1a1c1a; color: white; border: none; padding: 4px 8px; }
QLabel[role="title"] { font-family: "{heading}"; font-weight: 700; color: {primary}; }
)");
    // Each {name} becomes a colour's #rrggbb name, which drops alpha. With their braces no token
    // contains another, so the order of replacement does not matter. Hover lightens the primary 12
    // percent, pressed darkens it 20 percent, and line tints the outline 55 percent for borders
    // and scroll handles.
    const std::pair<const char *, QString> tokens[] = {
        {"{primary}", c.primary.name()},
        {"{onPrimary}", c.onPrimary.name()},
        {"{container}", c.primaryContainer.name()},
        {"{onContainer}", c.onPrimaryContainer.name()},
        {"{pressed}", shade(c.primary, 0.2).name()},
        {"{hover}", tint(c.primary, 0.12).name()},
        {"{outline}", c.outline.name()},
        {"{surface}", c.surface.name()},
        {"{surfaceVariant}", c.surfaceVariant.name()},
        {"{onSurface}", c.onSurface.name()},
        {"{line}", tint(c.outline, 0.55).name()},
        {"{heading}", kHeadingFontFamily},
    };
    // QString::replace changes every occurrence, so a token used many times, such as {primary},
    // needs a single pass.
    for (const auto &[token, value] : tokens) sheet.replace(QLatin1String(token), value);
    return sheet;
}

} // namespace tillora
