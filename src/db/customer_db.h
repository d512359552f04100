#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box/box.h"
#include "db/operation_log.h"
#include "models/customer_model.h"

namespace tillora {

// Customers in the box given (DB::customers()), keyed by id, and the day's credit counters kept in
// the main box. Reads do not catch: one unreadable customer fails the list.
class CustomerDB {
public:
    explicit CustomerDB(kevra::Box &box) : box_(box) {}

    // Newest first.
    std::vector<CustomerModel> getAllCustomers() const;
    std::optional<CustomerModel> getCustomer(const QString &id) const;
    // Adds or replaces; completes when written.
    QFuture<void> saveCustomer(const CustomerModel &customer);
    // Replaces the stored customer, or saves it when there is none under its id.
    QFuture<void> updateCustomer(const CustomerModel &customer);
    // Customers who owe the shop, newest first.
    std::vector<CustomerModel> getCustomersWithCredit() const;
    // Adds amount to the balance, rounded to the cent (positive: credit taken, negative: credit paid off), and counts it
    // for today, as one operation (OperationLog): after a crash both are stored or neither. An
    // unknown id changes nothing. Fails with creditUpdateRefusal's message, writing nothing, when
    // the balance or today's counter would leave the range of an amount.
    QFuture<void> updateCreditBalance(const QString &id, double amount);
    // Why adding amount to the customer's balance cannot be stored, or none.
    std::optional<QString> creditUpdateRefusal(const QString &id, double amount) const;
    // Today's totals; 0.0 until the first balance change of the day.
    double getCreditsAddedToday() const;
    double getCreditsCollectedToday() const;

    // The day text the counters are kept under: "2025-3-7", without leading zeros.
    static QString creditStatDay(const QDate &date);

private:
    // Today's counters with the amount counted in.
    static std::vector<BoxWrite> countCredit(double amount);
    kevra::Box &box_;
};

} // namespace tillora
