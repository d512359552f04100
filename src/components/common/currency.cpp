/*
 * Formats amounts for display and builds the currency row: the store currency's sign, then the
 * formatted amount. The sign is a drawn pixmap for the three codes that have a glyph, and the
 * code's text for any other code. A number is formatted through toFixed. A text is kept exact as a
 * 64-bit integer when it is whole, else it is parsed as a double, and it is returned unchanged if
 * it does not parse.
 */
#include "components/common/currency.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>

#include "app/currency_glyphs.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "utils/number_text.h"

namespace tillora {

QString formatCurrencyAmount(double amount) {
    if (amount == 0) return QStringLiteral("0"); // never "-0"
    // toFixed gives the out-of-range mark for what is no figure.
    if (std::isfinite(amount) && amount == std::floor(amount)) return toFixed(amount, 0);
    return toFixed(amount, 2);
}

QString formatCurrencyAmount(const QString &amount) {
    if (amount.isEmpty()) return {};
    // Whole-number texts stay exact beyond the 53 bits a double holds, up to what is shown as a figure.
    bool isInt = false;
    // Surrounding spaces are trimmed, so " 42 " counts as whole. A text with a point, or one
    // beyond 64 bits, fails here and goes to the double parse.
    const qlonglong whole = amount.trimmed().toLongLong(&isInt);
    // The digits come from the integer itself, so 9007199254740993 keeps its last digit; the
    // double is used only for the range check.
    if (isInt) return isShownAsFigure(double(whole)) ? QString::number(whole) : outOfRangeMark();
    const std::optional<double> number = parseDouble(amount);
    // A text that parseDouble rejects is returned as given.
    return number ? formatCurrencyAmount(*number) : amount;
}

namespace {

// The one place the signs are drawn.
QPixmap currencySignPixmap(CurrencyGlyphs::Sign sign, const QColor &color, double size, qreal ratio) {
    // The size is rounded to whole pixels and is at least 1, so 0.4 still asks for a 1-pixel sign.
    // The ratio lets the pixmap match the screen's pixel density.
    return CurrencyGlyphs::pixmap(sign, std::max(1, int(std::lround(size))), color, ratio);
}

int gapAfter(CurrencyGlyphs::Sign sign) {
    switch (sign) {
    case CurrencyGlyphs::Sign::dirham: return 3;
    case CurrencyGlyphs::Sign::rial: return 15;
    case CurrencyGlyphs::Sign::riyal: return 0;
    }
    return 0;
}

} // namespace

QLabel *getAptCurrency(const QString &code, const std::optional<QColor> &color, double size, QWidget *parent) {
    const std::optional<CurrencyGlyphs::Sign> sign = CurrencyGlyphs::forCurrencyCode(code);
    if (!sign) {
        QLabel *label = text(code, {.color = color, .fontFamily = theme::displayFamily(), .size = size}, parent);
        label->setProperty("currencyGlyph", QString());
        return label;
    }
    auto *label = new QLabel(parent);
    // With no colour given, the sign takes the label's palette text colour, as the text path does.
    const QColor ink = color.value_or(label->palette().color(QPalette::WindowText));
    // A label without a parent has no screen yet, so the application's ratio is used.
    const qreal ratio = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
    label->setPixmap(currencySignPixmap(*sign, ink, size, ratio));
    label->setContentsMargins(0, 0, gapAfter(*sign), 0);
    label->setProperty("currencyGlyph", QString(CurrencyGlyphs::codePoint(*sign)));
    // A pixmap label has no text, so the code is set as its accessible name.
    label->setAccessibleName(code);
    return label;
}

Currency::Currency(const Amount &amount, const std::optional<QColor> &color, double size, double symbolSize,
                   const std::optional<int> &fontWeight, QWidget *parent)
    : QWidget(parent), code_(MainDB::currency()) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    symbol_ = getAptCurrency(code_, color, symbolSize, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(brw(3, this));
    // Amount stores int and qint64 as text, so integers take the exact text path; only a double
    // takes the numeric path.
    const QString shown = std::holds_alternative<double>(amount.value)
                              ? formatCurrencyAmount(std::get<double>(amount.value))
                              : formatCurrencyAmount(std::get<QString>(amount.value));
    // With no weight given, the amount is drawn at 600.
    amount_ = text(shown, {.color = color, .fontWeight = fontWeight.value_or(600), .size = size}, this);
    amount_->setObjectName(QStringLiteral("currencyAmount"));
    row->addWidget(amount_, 0, Qt::AlignVCenter);
    row->addStretch();
}

} // namespace tillora
