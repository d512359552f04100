#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "components/common/load_state.h"
#include "models/customer_model.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace tillora {

class OverlayDialog;

// One of the three summary cards: icon and title, the amount, and a subtitle in the card's colour.
class StatCard : public QFrame {
    Q_OBJECT
public:
    StatCard(const QString &title, double amount, const QColor &color, const QIcon &icon, const QString &subtitle,
             QWidget *parent = nullptr);
    QString title() const { return title_; }
    double amount() const { return amount_; }
    QString subtitle() const;
    QString amountText() const;

private:
    QString title_;
    double amount_;
    QLabel *subtitle_;
    QWidget *currency_;
};

// A customer who owes money: name, phone, "Balance Due" and the balance. A tap opens the update dialog.
class CreditCard : public QAbstractButton {
    Q_OBJECT
public:
    CreditCard(const CustomerModel &customer, QWidget *parent = nullptr);
    const CustomerModel &customer() const { return customer_; }
    QString balanceText() const;
    QSize sizeHint() const override { return {200, 182}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomerModel customer_;
    QWidget *balance_;
};

// The "Credits" page: who owes what, largest balance first, today's credit given and collected, and
// the "Update Balance" dialog. It reads its data when it is made and after each update made from it.
class CreditsPage : public QWidget {
    Q_OBJECT
public:
    explicit CreditsPage(QWidget *parent = nullptr);

    const std::vector<CustomerModel> &customers() const { return customers_; }
    QList<CreditCard *> cards() const;
    QList<StatCard *> statCards() const;
    QPushButton *addCreditButton() const { return addCredit_; }
    // The empty or read-failure state; null while cards are listed.
    LoadStateView *loadState() const { return loadState_; }

    void loadData();
    OverlayDialog *showUpdateDialog(const CustomerModel &customer);
    void openAddCredit();

private:
    void rebuildStats();
    void rebuildBody(const QString &readError);

    std::vector<CustomerModel> customers_;
    double totalOutstanding_ = 0.0;
    double givenToday_ = 0.0;
    double collectedToday_ = 0.0;
    QPushButton *addCredit_;
    QWidget *statsRow_;
    QScrollArea *scroll_;
    QPointer<LoadStateView> loadState_;
    std::vector<QPointer<StatCard>> stats_;
    std::vector<QPointer<CreditCard>> cards_;
};

} // namespace tillora
