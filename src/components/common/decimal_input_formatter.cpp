/*
 * Checks a field's text one character at a time and answers only Acceptable or Invalid, never
 * Intermediate. One lazily made formatter is shared by the price fields.
 */
#include "components/common/decimal_input_formatter.h"

#include <QCoreApplication>
#include <QPointer>

namespace tillora {

DecimalInputFormatter::DecimalInputFormatter(int decimalRange, QObject *parent)
    : QValidator(parent), decimalRange_(decimalRange) {}

QValidator::State DecimalInputFormatter::validate(QString &input, int &) const {
    qsizetype point = -1;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char('.')) {
            // A second point refuses the edit.
            if (point >= 0) return Invalid;
            point = i;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return Invalid;
        }
    }
    // Counts the characters after the point. With decimalRange 2, "3.456" has three and is
    // refused, while a trailing "3." passes.
    if (point >= 0 && decimalRange_ >= 0 && input.size() - point - 1 > decimalRange_) return Invalid;
    return Acceptable;
}

DecimalInputFormatter *priceFormatter() {
    static QPointer<DecimalInputFormatter> shared;
    // The formatter is parented to the application. The QPointer makes a later call build a new
    // one if it was deleted.
    if (!shared) shared = new DecimalInputFormatter(-1, QCoreApplication::instance());
    return shared;
}

} // namespace tillora
