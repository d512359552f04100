#pragma once

#include <QValidator>

namespace tillora {

// Lets a field hold ASCII digits with at most one "." and at most decimalRange characters after
// it (any number when decimalRange is negative); an empty field is fine. An edit that breaks this is
// refused and the field keeps its text.
class DecimalInputFormatter : public QValidator {
    Q_OBJECT
public:
    explicit DecimalInputFormatter(int decimalRange, QObject *parent = nullptr);
    int decimalRange() const { return decimalRange_; }
    State validate(QString &input, int &pos) const override;

private:
    int decimalRange_;
};

// The shared filter of price and cost fields: digits and a point, any decimals. A third decimal is
// left in the field for its reader to name ("... must have at most 2 decimals"), not dropped
// unseen. Several fields may share it. It drops other keys without a word, so "1,5" becomes 15 and
// "1e308" 1308: a field whose number must never change unseen (the product form's) takes its text
// unfiltered and lets readNumber name what is wrong.
DecimalInputFormatter *priceFormatter();

} // namespace tillora
