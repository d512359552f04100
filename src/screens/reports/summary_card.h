#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>

class QLabel;

namespace tillora {

class Currency;

// A figure of the overview: the title over the amount, the icon in the accent colour on a tinted square.
class SummaryCard : public QFrame {
    Q_OBJECT
public:
    SummaryCard(const QString &title, double amount, const QIcon &icon, const QColor &accent, QWidget *parent = nullptr);

    QString titleText() const;
    QString amountText() const; // as the Currency control shows it

private:
    QLabel *title_;
    Currency *amount_;
};

// A white card with a title in the brand colour, a subtitle below it and the chart below that.
QFrame *chartContainer(const QString &title, const QString &subtitle, QWidget *chart, QWidget *parent = nullptr);

} // namespace tillora
