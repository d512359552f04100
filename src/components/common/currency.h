#pragma once

#include <optional>
#include <variant>

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tillora {

// An amount as Currency shows it: "" for the empty text, a text that is no number unchanged, a
// whole number without decimals (12), any other number with two (12.50), and outOfRangeMark() for
// a value not shown as a figure (a record stored before numbers were checked).
QString formatCurrencyAmount(const QString &amount);
QString formatCurrencyAmount(double amount);

// The sign of a currency code: the dirham, rial or riyal drawing for "AED", "OMR", "SAR" (with a
// gap of 3, 15 and 0 to its right), any other code as its text. The label's "currencyGlyph"
// property holds the sign's code point, empty for a text code.
QLabel *getAptCurrency(const QString &code, const std::optional<QColor> &color, double size, QWidget *parent = nullptr);

// The store's currency sign, a 3-wide gap and the formatted amount in one row. The currency code
// is read from the settings each time one is built.
class Currency : public QWidget {
    Q_OBJECT
public:
    // A text or a number; whole integers are kept exactly.
    struct Amount {
        Amount(const QString &text) : value(text) {}
        Amount(const char *text) : value(QString::fromUtf8(text)) {}
        Amount(double number) : value(number) {}
        Amount(int number) : value(QString::number(number)) {}
        Amount(qint64 number) : value(QString::number(number)) {}
        std::variant<QString, double> value;
    };

    Currency(const Amount &amount, const std::optional<QColor> &color, double size, double symbolSize,
             const std::optional<int> &fontWeight, QWidget *parent = nullptr);

    QLabel *symbol() const { return symbol_; }
    QLabel *amountLabel() const { return amount_; }
    QString code() const { return code_; }

private:
    QString code_;
    QLabel *symbol_;
    QLabel *amount_;
};

} // namespace tillora
