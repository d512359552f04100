#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;
class QWidget;

#include "app/assets.h"
#include "app/brand_theme.h"

namespace tillora {
enum class TableStatus;
}

namespace tillora::theme {

// Colour roles: a screen asks for what a colour means, never for its value. Roles that share a value
// today (the surface and the ink on a filled button) stay apart so that either can change alone.
// Each role is written once, in the tables below: X(name, 0xAARRGGBB) makes both the function
// theme::name() and the sheet token @name, so neither list can miss one.

// The brand and the pale washes of it that mark a chosen or grouped area.
#define TILLORA_BRAND_ROLES(X) \
    X(brand, kBrandColor) \
    X(brandDark, 0xFF0A5238) \
    X(brandWash, 0xFFF1F7F4)                 /* totals box, order header, hover */ \
    X(brandWashBorder, 0xFFD7E7DE)           /* its border and rules */ \
    X(brandWashHover, 0xFFE6F0EB) \
    X(brandChosen, 0xFFE3F0EA)               /* a chosen row, badge or avatar */ \
    X(productHover, 0xFFEAF3EE)              /* a counter product under the mouse */ \
    X(productTile, 0xFFE6EFEA)

// Grounds and surfaces.
#define TILLORA_GROUND_ROLES(X) \
    X(surface, 0xFFFFFFFF)                   /* cards, dialogs, fields */ \
    X(pageGround, 0xFFF7F8F7)                /* a whole page */ \
    X(counterGround, 0xFFF4F6F5)             /* the cafeteria counter */ \
    X(panelGround, 0xFFF6F7F6)               /* a form page, an order tile */ \
    X(emptyGround, 0xFFF1F3F2)               /* "nothing here" and load states */ \
    X(listGround, 0xFFF6F9F7)                /* the delivery orders list */ \
    X(rowShade, 0xFFF2F4F3)                  /* every second cart row */ \
    X(rowAlternate, 0xFFF7F9F8)              /* every second table row */ \
    X(rowCurrent, 0xFFF1F8F1)                /* the driver an order has now */ \
    X(rowHover, 0xFFF5F7F6) \
    X(cardHover, 0xFFF5F7F8)                 /* a product card under the mouse */ \
    X(stepperGround, 0xFFF3F5F4) \
    X(pictureGround, 0xFFF1F4F2)             /* behind a product picture */ \
    X(iconHover, 0xFFEEF2F0)                 /* a round icon button under the mouse */ \
    X(keyFill, 0xFFEFF1F0) \
    X(disabledFill, 0xFFF4F5F4) \
    X(quietGround, 0xFFF5F5F5)               /* grey 100 */ \
    X(quietFill, 0xFFEEEEEE)                 /* grey 200: idle chips */ \
    X(quietFillStrong, 0xFFE0E0E0)           /* grey 300 */ \
    X(scrim, 0x8A000000)                     /* behind a dialog */

// Lines.
#define TILLORA_LINE_ROLES(X) \
    X(border, 0xFFD5D9D7) \
    X(cardBorder, 0xFFE3E6E4) \
    X(rule, 0xFFECEEED)                      /* thin rules inside a card */ \
    X(ruleLight, 0xFFE6E9E7)                 /* chart grid, list rules */

// Ink.
#define TILLORA_INK_ROLES(X) \
    X(textDark, 0xFF1F2421) \
    X(textGrey, 0xFF8A8F8C) \
    X(textMuted, 0xFF757575)                 /* grey 600 */ \
    X(chipText, 0xFF555555)                  /* an idle filter chip's label */ \
    X(textFaint, 0xFFA0A0A4)                 /* a name the bill does not know */ \
    X(paletteText, 0xFF1A1C1A)               /* text left to the palette; a tooltip's ground */ \
    X(outline, 0xFF707973)                   /* placeholder and disabled text */ \
    X(errorText, 0xFFBA1A1A)                 /* the palette's bright text */ \
    X(ink, 0xFF000000)                       /* plain text of an idle chip */ \
    X(onFill, 0xFFFFFFFF)                    /* text and icons on a filled colour */ \
    X(disabledButton, 0xFFC9D0CB) \
    X(disabledSubmit, 0xFFC9D1CD) \
    X(onDisabled, 0xFFF4F5F4)                /* text on a disabled filled button */ \
    X(onDisabledSubmit, 0xFFF4F6F5)

// Outcomes and states.
#define TILLORA_STATE_ROLES(X) \
    X(success, 0xFF43A047)                   /* green 600: apply, pay, plus */ \
    X(successDark, 0xFF2E7D32)               /* green 800: save, paid, chosen customer */ \
    X(successDeep, 0xFF1B5E20) \
    X(successLight, 0xFF66BB6A) \
    X(successWash, 0xFFE8F5E9) \
    X(successWashBorder, 0xFFA5D6A7) \
    X(customerFill, 0xFFE3F4E6)              /* a chosen customer */ \
    X(failure, 0xFFF44336)                   /* red */ \
    X(danger, 0xFFE53935)                    /* red 600: remove, cancel, close */ \
    X(dangerDark, 0xFFD32F2F)                /* red 700 */ \
    X(dangerDeep, 0xFFB71C1C)                /* red 900 */ \
    X(failureWash, 0xFFFDECEA)               /* an error's ground, a delete's hover */ \
    X(chosenOrderType, 0xFF8E1B1B) \
    X(notice, 0xFFFF9800)                    /* orange */ \
    X(pending, 0xFFF57C00)                   /* orange 700: hold, not yet delivered */ \
    X(partial, 0xFFE65100)                   /* orange 900: partly paid */ \
    X(unpaid, 0xFFC62828)                    /* red 800 */

// Accents that tell one kind from another (chart series, action buttons, settings tiles).
#define TILLORA_ACCENT_ROLES(X) \
    X(accentBlue, 0xFF2196F3) \
    X(accentBlueDark, 0xFF1976D2) \
    X(accentBlueMid, 0xFF1E88E5) \
    X(accentBlueBright, 0xFF448AFF) \
    X(accentGreen, 0xFF4CAF50) \
    X(accentGreenDark, 0xFF388E3C) \
    X(accentPurple, 0xFF9C27B0) \
    X(accentPurpleMid, 0xFF8E24AA) \
    X(accentDeepPurple, 0xFF5E35B1) \
    X(accentIndigo, 0xFF283593) \
    X(accentCyan, 0xFF00ACC1) \
    X(accentBlueGrey, 0xFF607D8B) \
    X(optionFill, 0xFFF5F6FB)                /* an idle kitchen note option */ \
    X(optionBorder, 0xFFDCDFEB)

// A table's status: ink for its name, chairs and chip, a pale ground behind them.
#define TILLORA_TABLE_ROLES(X) \
    X(tableAvailable, 0xFF388E3C) \
    X(tableAvailableGround, 0xFFE0F2F1) \
    X(tableReserved, 0xFFFF9800) \
    X(tableReservedGround, 0xFFFFF3E0) \
    X(tableOnDine, 0xFFD32F2F) \
    X(tableOnDineGround, 0xFFFFEBEE) \
    X(tableUnpaid, 0xFF9C27B0) \
    X(tableUnpaidGround, 0xFFF3E5F5)

// VAT report rows: header, sales, purchases, net.
#define TILLORA_VAT_ROLES(X) \
    X(vatHeader, 0xFFEEF0EF) \
    X(vatSales, 0x1E4CAF50) \
    X(vatPurchases, 0x1AF44336) \
    X(vatNet, 0x1E2196F3)

// The placeholder picture of a product without one: ground, sun, hills.
#define TILLORA_PICTURE_ROLES(X) \
    X(pictureTop, 0xFFEEF3F0) \
    X(pictureBottom, 0xFFDDE7E1) \
    X(pictureSun, 0xC8F4C45A) \
    X(pictureHillFar, 0xFF9CC3AE) \
    X(pictureHillNear, 0xFF5E9E7E) \
    X(pictureIdle, 0xFF9E9E9E)               /* spinner and icon while loading */

#define TILLORA_COLOUR_ROLES(X) \
    TILLORA_BRAND_ROLES(X) \
    TILLORA_GROUND_ROLES(X) \
    TILLORA_LINE_ROLES(X) \
    TILLORA_INK_ROLES(X) \
    TILLORA_STATE_ROLES(X) \
    TILLORA_ACCENT_ROLES(X) \
    TILLORA_TABLE_ROLES(X) \
    TILLORA_VAT_ROLES(X) \
    TILLORA_PICTURE_ROLES(X)

#define TILLORA_ROLE_FUNCTION(name, rgba) \
    inline QColor name() { return QColor::fromRgba(rgba); }
TILLORA_COLOUR_ROLES(TILLORA_ROLE_FUNCTION)
#undef TILLORA_ROLE_FUNCTION

// The brand and black at another opacity, for washes and shadows drawn in code.
inline QColor brandTint(int alpha) { QColor c = brand(); c.setAlpha(alpha); return c; }
inline QColor shadow(int alpha) { return QColor(0, 0, 0, alpha); }

// Shapes, named once like the colours: a corner radius, a type size or a padding is a token, in code
// (theme::radiusCard) and in a sheet ("@radiusCard" becomes "12px"). Corners take one of four radii;
// a pill or a circle takes half its height (pill()).
#define TILLORA_METRIC_TOKENS(X) \
    X(radiusTag, 6)                          /* a status tag, a count badge, a small button */ \
    X(radiusControl, 10)                     /* fields, buttons, list rows, an icon square */ \
    X(radiusCard, 12)                        /* cards, tiles and boxes on a page */ \
    X(radiusPanel, 16)                       /* dialogs, panels, the empty and load states */ \
    X(textTiny, 11)                          /* a status tag, a count on a tile */ \
    X(textSmall, 12)                         /* a list of errors */ \
    X(textCaption, 13) \
    X(textBody, 14)                          /* table cells, chips, captions of controls */ \
    X(textLabel, 15)                         /* field text, tab labels */ \
    X(textLead, 16)                          /* a row's name, a failure message */ \
    X(textTitle, 18)                         /* the "nothing here" message, a card's or section's title */ \
    X(textHeading, 20)                       /* a picker's or a small dialog's heading, a figure on a card */ \
    X(textDisplay, 22) \
    X(textFigure, 24)                        /* a page's or a big dialog's heading, an amount to enter */ \
    X(textPage, 26)                          /* a dialog's title, a page heading */ \
    X(textTotal, 28)                         /* a total, a main page heading */ \
    X(textHero, 32)                          /* the change to give, a discount being typed */

#define TILLORA_PADDING_TOKENS(X) \
    X(padField, "0 10px")                    /* text in a field or a drop-down */ \
    X(padText, "4px 6px")                    /* text in a box of several lines */ \
    X(padButton, "0 16px")                   /* a text button, a month chip */ \
    X(padIconButton, "0 16px 0 12px")        /* a button with an icon before its label */ \
    X(padWideButton, "0 24px")               /* a big action button of a counter */ \
    X(padChip, "0 18px")                     /* a filter or choice chip */ \
    X(padTag, "2px 8px")                     /* a status tag, a count badge */

#define TILLORA_METRIC_CONSTANT(name, px) inline constexpr int name = px;
TILLORA_METRIC_TOKENS(TILLORA_METRIC_CONSTANT)
#undef TILLORA_METRIC_CONSTANT
#define TILLORA_PADDING_CONSTANT(name, text) inline constexpr char name[] = text;
TILLORA_PADDING_TOKENS(TILLORA_PADDING_CONSTANT)
#undef TILLORA_PADDING_CONSTANT

// The corner radius of a pill or a circle `height` high.
constexpr int pill(int height) { return height / 2; }

// The side of the round close button of a dialog or a panel (Look::closeButton).
inline constexpr int closeButtonSize = 36;

// The few widget looks, drawn by the application sheet from the tokens above: a widget takes one by
// name with setLook() and spells no CSS of its own. X(name) makes both Look::name and the sheet
// selector [look="name"], so a look cannot be named in one place and missing in the other.
#define TILLORA_LOOKS(X) \
    X(card)                                  /* the surface with a 1px border and card corners */ \
    X(washCard)                              /* a box of figures on a pale wash of the brand */ \
    X(chosenCard)                            /* a card that holds what is chosen: a wash of the brand */ \
    X(panel)                                 /* the surface with panel corners and no edge: a dialog's card */ \
    X(emptyPanel)                            /* the ground of "nothing here" and of a load state */ \
    X(surface)                               /* the surface, square: the body of a dialog or a list */ \
    X(clear)                                 /* shows its parent's ground */ \
    X(divider)                               /* a 1px line in the border colour */ \
    X(rule)                                  /* a thin rule inside a card */ \
    X(field)                                 /* a text field: grey edge, the brand's on focus */ \
    X(bareField)                             /* a field drawn inside a box of its own */ \
    X(form)                                  /* a form: its fields and drop-downs, red when "invalid" */ \
    X(list)                                  /* a list on its parent's ground, no focus frame */ \
    X(outlinedButton)                        /* brand label and edge on the surface */ \
    X(closeButton)                           /* a round icon button with no ground until hovered */ \
    X(selector)                              /* a button drawn as a field: it opens a picker */ \
    X(dialog)                                /* a stock dialog (files) in the brand look */

enum class Look {
#define TILLORA_LOOK_ENUM(name) name,
    TILLORA_LOOKS(TILLORA_LOOK_ENUM)
#undef TILLORA_LOOK_ENUM
};

// The sheet name of a look ("card").
const char *lookName(Look look);
// Gives `widget` a look of the application sheet; a widget already shown takes it at once. A button
// with an icon is marked withIcon, so its look can keep less room on the icon's side.
void setLook(QWidget *widget, Look look);
// Sets a true/false property that a look's rules read (a selector's "chosen") and draws it again.
void setLookFlag(QWidget *widget, const char *name, bool on);

// A table's status is carried by its colour: its name, chairs, order chip and icon in the ink, on the ground.
QColor tableStatusInk(TableStatus status);
QColor tableStatusGround(TableStatus status);

// A style sheet with its colours and shapes named by token: "@surface" becomes css(surface()), "@brand/20"
// the role at alpha 20 and "@radiusCard" "12px". An unknown token is a programming error and stops the
// program, so every screen a test builds proves its sheet.
QString sheet(const QString &text);

// The sheet of a plain fill (a divider, a rule) and of a label's text colour.
QString fillSheet(const QColor &color);
QString inkSheet(const QColor &color);

// Family name of the Latin display font; start-up maps it to an installed font.
inline const QString &displayFamily() { return kHeadingFontFamily; }

// Sets the pixel size of a widget's own font, leaving its family and weight.
void setPixelSize(QWidget *widget, int pixelSize);

// The display font at a pixel size and a CSS weight (100 to 900).
QFont displayFont(double pixelSize, int weight = 400);

// "#rrggbb" or "#aarrggbb" for style sheets.
QString css(const QColor &color);

// A role at another opacity (0 to 255), for a wash or a border of a colour passed in.
inline QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// Sheets for a look whose colour or shape the caller passes in (a status, a tint, a state), which a
// fixed look of the application sheet cannot hold. A widget whose look is fixed takes setLook() instead.

// The shared button styles, each written once. A caller appends its own rules (a disabled or a
// loading look) after one, so they win. An empty padding leaves the button's own.
// Filled: onFill label and icon on `fill`, darker under the mouse and darker still when pressed, and
// grey when disabled, so a button that can do nothing does not look as if it could.
QString filledButtonSheet(const QColor &fill, int radius = radiusControl, const QString &padding = {});
// Outlined: label and a 1.5px border in `ink` on no ground, a faint wash of it under the mouse.
QString outlinedButtonSheet(const QColor &ink, const QString &padding);

// The shared shapes of fields, bare buttons, scroll areas, cards and panels. As with the buttons above, a
// caller appends its own rules after one (a font, a colour, a hover) and they win.

// A text field of its own shape (a pill): a grey 1px border and the surface ground. Set it on the field
// itself, not on a box of fields: the selector is the widget's class and nothing else.
struct FieldLook {
    const char *widget = "QLineEdit"; // or "QPlainTextEdit"
    int radius = radiusControl;
    QString padding;                  // empty leaves the widget's own
    double focusBorder = 0;           // width of the brand border on focus; 0 keeps the grey one
    int fontSize = 0;                 // pixels; 0 leaves the widget's font
};
QString fieldSheet(const FieldLook &look);

// A push or tool button with no border and no ground; under the mouse a ground of `hover` with
// corners of `radius` when a hover colour is given.
QString bareButtonSheet(int radius = 0, const QColor &hover = {});
QString bareToolButtonSheet(int radius = 0, const QColor &hover = {});

// A scroll area that shows its parent's ground; the viewport and contents keep their own.
QString clearScrollSheet();
// An icon label that draws only its picture over any sheet its parents set.
QString bareIconSheet();
// A scroll area whose viewport and contents take `ground`, or show the parent's when none is given.
QString scrollGroundSheet(const QColor &ground = {});

// A card: the widget named objectName on the surface with a rounded edge, 1px grey unless told.
QString cardSheet(const QString &objectName, int radius = radiusCard, const QColor &edge = border(), double edgeWidth = 1);
// The widget named objectName on `ground` with rounded corners and no edge (a panel, a chip, a wash).
QString groundSheet(const QString &objectName, const QColor &ground, int radius);

// A chip: a push button drawn as a pill `height` high, its label in `ink` on `ground`, with a 1px `edge`
// when one is given; under the mouse the ground turns `hover` and the edge `hoverEdge` when given.
struct ChipLook {
    int height;
    QColor ground;
    QColor ink;
    QColor edge = {};
    QColor hover = {};
    QColor hoverEdge = {};
    QString padding = QString::fromLatin1(padChip);
    int fontSize = 0; // pixels; 0 leaves the button's font
    int weight = 0;   // CSS weight; 0 leaves the button's
};
QString chipSheet(const ChipLook &look);

// A square behind an icon (a label): `tint` with control corners.
QString iconTileSheet(const QColor &tint);

// A tag or a badge: a label in `ink` on `ground` with corners of `radius` and the tag padding.
QString tagSheet(const QColor &ink, const QColor &ground, int radius = radiusTag, const QString &padding = QString::fromLatin1(padTag));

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
