#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;
class QWidget;

#include "app/assets.h"
#include "app/brand_theme.h"

namespace tillora::theme {

// Colour roles: a screen asks for what a colour means, never for its value. Roles that share a value
// today (the surface and the ink on a filled button) stay apart so that either can change alone.

// The brand and the pale washes of it that mark a chosen or grouped area.
inline QColor brand() { return QColor::fromRgba(kBrandColor); }
inline QColor brandDark() { return QColor::fromRgba(0xFF0A5238); }
inline QColor brandTint(int alpha) { QColor c = brand(); c.setAlpha(alpha); return c; }
inline QColor brandWash() { return QColor::fromRgba(0xFFF1F7F4); }       // totals box, order header, hover
inline QColor brandWashBorder() { return QColor::fromRgba(0xFFD7E7DE); } // its border and rules
inline QColor brandWashHover() { return QColor::fromRgba(0xFFE6F0EB); }
inline QColor brandChosen() { return QColor::fromRgba(0xFFE3F0EA); }     // a chosen row, badge or avatar
inline QColor productHover() { return QColor::fromRgba(0xFFEAF3EE); }    // a counter product under the mouse
inline QColor productTile() { return QColor::fromRgba(0xFFE6EFEA); }

// Grounds and surfaces.
inline QColor surface() { return QColor::fromRgba(0xFFFFFFFF); }       // cards, dialogs, fields
inline QColor pageGround() { return QColor::fromRgba(0xFFF7F8F7); }    // a whole page
inline QColor counterGround() { return QColor::fromRgba(0xFFF4F6F5); } // the cafeteria counter
inline QColor panelGround() { return QColor::fromRgba(0xFFF6F7F6); }   // a form page, an order tile
inline QColor emptyGround() { return QColor::fromRgba(0xFFF1F3F2); }   // "nothing here" and load states
inline QColor listGround() { return QColor::fromRgba(0xFFF6F9F7); }    // the delivery orders list
inline QColor rowShade() { return QColor::fromRgba(0xFFF2F4F3); }      // every second cart row
inline QColor rowAlternate() { return QColor::fromRgba(0xFFF7F9F8); }  // every second table row
inline QColor rowCurrent() { return QColor::fromRgba(0xFFF1F8F1); }   // the driver an order has now
inline QColor rowHover() { return QColor::fromRgba(0xFFF5F7F6); }
inline QColor cardHover() { return QColor::fromRgba(0xFFF5F7F8); }     // a product card under the mouse
inline QColor stepperGround() { return QColor::fromRgba(0xFFF3F5F4); }
inline QColor pictureGround() { return QColor::fromRgba(0xFFF1F4F2); } // behind a product picture
inline QColor iconHover() { return QColor::fromRgba(0xFFEEF2F0); }     // a round icon button under the mouse
inline QColor keyFill() { return QColor::fromRgba(0xFFEFF1F0); }
inline QColor disabledFill() { return QColor::fromRgba(0xFFF4F5F4); }
inline QColor quietGround() { return QColor::fromRgba(0xFFF5F5F5); }   // grey 100
inline QColor quietFill() { return QColor::fromRgba(0xFFEEEEEE); }     // grey 200: idle chips
inline QColor quietFillStrong() { return QColor::fromRgba(0xFFE0E0E0); } // grey 300
inline QColor scrim() { return QColor(0, 0, 0, 138); }                 // behind a dialog
inline QColor shadow(int alpha) { return QColor(0, 0, 0, alpha); }

// Lines.
inline QColor border() { return QColor::fromRgba(0xFFD5D9D7); }
inline QColor cardBorder() { return QColor::fromRgba(0xFFE3E6E4); }
inline QColor rule() { return QColor::fromRgba(0xFFECEEED); }          // thin rules inside a card
inline QColor ruleLight() { return QColor::fromRgba(0xFFE6E9E7); }     // chart grid, list rules

// Ink.
inline QColor textDark() { return QColor::fromRgba(0xFF1F2421); }
inline QColor textGrey() { return QColor::fromRgba(0xFF8A8F8C); }
inline QColor textMuted() { return QColor::fromRgba(0xFF757575); }     // grey 600
inline QColor chipText() { return QColor::fromRgba(0xFF555555); }     // an idle filter chip's label
inline QColor textFaint() { return QColor::fromRgba(0xFFA0A0A4); }     // a name the bill does not know
inline QColor paletteText() { return QColor::fromRgba(0xFF1A1C1A); }   // text left to the palette; a tooltip's ground
inline QColor outline() { return QColor::fromRgba(0xFF707973); }       // placeholder and disabled text
inline QColor errorText() { return QColor::fromRgba(0xFFBA1A1A); }     // the palette's bright text
inline QColor ink() { return QColor::fromRgba(0xFF000000); }           // plain text of an idle chip
inline QColor onFill() { return QColor::fromRgba(0xFFFFFFFF); }        // text and icons on a filled colour
inline QColor disabledButton() { return QColor::fromRgba(0xFFC9D0CB); }
inline QColor disabledSubmit() { return QColor::fromRgba(0xFFC9D1CD); }
inline QColor onDisabled() { return QColor::fromRgba(0xFFF4F5F4); }    // text on a disabled filled button
inline QColor onDisabledSubmit() { return QColor::fromRgba(0xFFF4F6F5); }
inline QColor onDisabledBig() { return QColor::fromRgba(0xFFF4F4F4); }

// Outcomes and states.
inline QColor success() { return QColor::fromRgba(0xFF43A047); }       // green 600: apply, pay, plus
inline QColor successDark() { return QColor::fromRgba(0xFF2E7D32); }   // green 800: save, paid, chosen customer
inline QColor successDeep() { return QColor::fromRgba(0xFF1B5E20); }
inline QColor successLight() { return QColor::fromRgba(0xFF66BB6A); }
inline QColor successWash() { return QColor::fromRgba(0xFFE8F5E9); }
inline QColor successWashBorder() { return QColor::fromRgba(0xFFA5D6A7); }
inline QColor customerFill() { return QColor::fromRgba(0xFFE3F4E6); }  // a chosen customer
inline QColor failure() { return QColor::fromRgba(0xFFF44336); }       // red
inline QColor danger() { return QColor::fromRgba(0xFFE53935); }        // red 600: remove, cancel, close
inline QColor dangerDark() { return QColor::fromRgba(0xFFD32F2F); }    // red 700
inline QColor dangerDeep() { return QColor::fromRgba(0xFFB71C1C); }    // red 900
inline QColor failureWash() { return QColor::fromRgba(0xFFFDECEA); }   // an error's ground, a delete's hover
inline QColor chosenOrderType() { return QColor::fromRgba(0xFF8E1B1B); }
inline QColor notice() { return QColor::fromRgba(0xFFFF9800); }        // orange
inline QColor pending() { return QColor::fromRgba(0xFFF57C00); }       // orange 700: hold, not yet delivered
inline QColor partial() { return QColor::fromRgba(0xFFE65100); }       // orange 900: partly paid
inline QColor unpaid() { return QColor::fromRgba(0xFFC62828); }        // red 800

// Accents that tell one kind from another (chart series, action buttons, settings tiles).
inline QColor accentBlue() { return QColor::fromRgba(0xFF2196F3); }
inline QColor accentBlueDark() { return QColor::fromRgba(0xFF1976D2); }
inline QColor accentBlueMid() { return QColor::fromRgba(0xFF1E88E5); }
inline QColor accentBlueBright() { return QColor::fromRgba(0xFF448AFF); }
inline QColor accentGreen() { return QColor::fromRgba(0xFF4CAF50); }
inline QColor accentGreenDark() { return QColor::fromRgba(0xFF388E3C); }
inline QColor accentPurple() { return QColor::fromRgba(0xFF9C27B0); }
inline QColor accentPurpleMid() { return QColor::fromRgba(0xFF8E24AA); }
inline QColor accentDeepPurple() { return QColor::fromRgba(0xFF5E35B1); }
inline QColor accentIndigo() { return QColor::fromRgba(0xFF283593); }
inline QColor accentCyan() { return QColor::fromRgba(0xFF00ACC1); }
inline QColor accentBlueGrey() { return QColor::fromRgba(0xFF607D8B); }
inline QColor optionFill() { return QColor::fromRgba(0xFFF5F6FB); }    // an idle kitchen note option
inline QColor optionBorder() { return QColor::fromRgba(0xFFDCDFEB); }

// A table's status: ink for its name, chairs and chip, a pale ground behind them.
inline QColor tableAvailable() { return QColor::fromRgba(0xFF388E3C); }
inline QColor tableAvailableGround() { return QColor::fromRgba(0xFFE0F2F1); }
inline QColor tableReserved() { return QColor::fromRgba(0xFFFF9800); }
inline QColor tableReservedGround() { return QColor::fromRgba(0xFFFFF3E0); }
inline QColor tableOnDine() { return QColor::fromRgba(0xFFD32F2F); }
inline QColor tableOnDineGround() { return QColor::fromRgba(0xFFFFEBEE); }
inline QColor tableUnpaid() { return QColor::fromRgba(0xFF9C27B0); }
inline QColor tableUnpaidGround() { return QColor::fromRgba(0xFFF3E5F5); }

// VAT report rows: header, sales, purchases, net.
inline QColor vatHeader() { return QColor::fromRgba(0xFFEEF0EF); }
inline QColor vatSales() { return QColor(76, 175, 80, 30); }
inline QColor vatPurchases() { return QColor(244, 67, 54, 26); }
inline QColor vatNet() { return QColor(33, 150, 243, 30); }

// The placeholder picture of a product without one: ground, sun, hills.
inline QColor pictureTop() { return QColor::fromRgba(0xFFEEF3F0); }
inline QColor pictureBottom() { return QColor::fromRgba(0xFFDDE7E1); }
inline QColor pictureSun() { return QColor(0xF4, 0xC4, 0x5A, 200); }
inline QColor pictureHillFar() { return QColor::fromRgba(0xFF9CC3AE); }
inline QColor pictureHillNear() { return QColor::fromRgba(0xFF5E9E7E); }
inline QColor pictureIdle() { return QColor::fromRgba(0xFF9E9E9E); }   // spinner and icon while loading

// A style sheet with its colours named by role: "@surface" becomes css(surface()) and "@brand/20"
// the role at alpha 20. An unknown role is a programming error and stops the program, so every
// screen a test builds proves its sheet.
QString sheet(const QString &text);

// The sheet of a plain fill (a divider, a rule) and of a label's text colour.
QString fillSheet(const QColor &color);
QString inkSheet(const QColor &color);

// Family name of the Latin display font; start-up maps it to an installed font.
inline const QString &displayFamily() { return kHeadingFontFamily; }

// The display font at a pixel size and a CSS weight (100 to 900).
QFont displayFont(double pixelSize, int weight = 400);

// "#rrggbb" or "#aarrggbb" for style sheets.
QString css(const QColor &color);

// A role at another opacity (0 to 255), for a wash or a border of a colour passed in.
inline QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// The shared button styles, each written once. A caller appends its own rules (a disabled or a
// loading look) after one, so they win. An empty padding leaves the button's own.
// Filled: onFill label and icon on `fill`, darker under the mouse and darker still when pressed.
QString filledButtonSheet(const QColor &fill, int radius = 10, const QString &padding = {});
// Outlined: label and a 1.5px border in `ink` on no ground, a faint wash of it under the mouse.
QString outlinedButtonSheet(const QColor &ink, const QString &padding);

// The shared shapes of fields, bare buttons, scroll areas, cards and panels. As with the buttons above, a
// caller appends its own rules after one (a font, a colour, a hover) and they win.

// A text field: a grey 1px border and the surface ground. Set it on the field itself, not on a box of
// fields: the selector is the widget's class and nothing else.
struct FieldLook {
    const char *widget = "QLineEdit"; // or "QPlainTextEdit"
    int radius = 10;
    QString padding;                  // empty leaves the widget's own
    double focusBorder = 0;           // width of the brand border on focus; 0 keeps the grey one
    int fontSize = 0;                 // pixels; 0 leaves the widget's font
};
QString fieldSheet(const FieldLook &look);
// A line edit drawn into a box of its own (a pill, a keypad display): no border, no ground, focused or not.
QString bareFieldSheet();

// A push or tool button with no border and no ground; under the mouse a ground of `hover` with
// corners of `radius` when a hover colour is given.
QString bareButtonSheet(int radius = 0, const QColor &hover = {});
QString bareToolButtonSheet(int radius = 0, const QColor &hover = {});

// A scroll area that shows its parent's ground; the viewport and contents keep their own.
QString clearScrollSheet();
// A scroll area whose viewport and contents take `ground`, or show the parent's when none is given.
QString scrollGroundSheet(const QColor &ground = {});
// A list view that shows its parent's ground.
QString clearListSheet();
// The widget named objectName shows its parent's ground (the body inside a scroll area).
QString clearSheet(const QString &objectName);

// A card: the widget named objectName on the surface with a rounded edge, 1px grey unless told.
QString cardSheet(const QString &objectName, int radius = 12, const QColor &edge = border(), double edgeWidth = 1);
// The widget named objectName on `ground` with rounded corners and no edge (a panel, a chip, a wash).
QString groundSheet(const QString &objectName, const QColor &ground, int radius);

// The application palette and the sheet every screen shares: only what screens leave alone, no
// font sizes or paddings (a sheet's font beats QWidget::setFont). Light only: the look does not
// follow the system's dark mode.
QPalette palette();
QString applicationSheet();

// Fills a whole page (the counter, the sign-in screen) with pageGround().
void fillWithPageGround(QWidget *page);

// A list card's ground: the brand colour faintly, a little stronger under the mouse.
void paintTintedCard(QWidget *card);

} // namespace tillora::theme
