#pragma once

#include <optional>
#include <vector>

#include <QFuture>
#include <QString>

#include "db/operation_log.h"
#include "models/customer_model.h"
#include "utils/read_result.h"

namespace tillora {

// Customers in DB::customers(), keyed by id, and the day's credit counters kept in the main box.
// One unreadable customer fails a list; single reads throw a ReadFailure with its kind.
class CustomerDB {
public:
    CustomerDB() = delete;

    // Newest first.
    static ReadResult<std::vector<CustomerModel>> getAllCustomers();
    static std::optional<CustomerModel> getCustomer(const QString &id);
    // Adds or replaces; completes when written.
    static QFuture<void> saveCustomer(const CustomerModel &customer);
    // Replaces the stored customer, or saves it when there is none under its id.
    static QFuture<void> updateCustomer(const CustomerModel &customer);
    // Customers who owe the shop, newest first.
    static ReadResult<std::vector<CustomerModel>> getCustomersWithCredit();
    // Adds amount to the balance, rounded to the cent (positive: credit taken, negative: credit paid off), and counts it
    // for today, as one operation (OperationLog): after a crash both are stored or neither. An
    // unknown id changes nothing. Fails with creditUpdateRefusal's message, writing nothing, when
    // the balance or today's counter would leave the range of an amount.
    static QFuture<void> updateCreditBalance(const QString &id, double amount);
    // Why adding amount to the customer's balance cannot be stored, or none.
    static std::optional<QString> creditUpdateRefusal(const QString &id, double amount);
    // Today's totals; 0.0 until the first balance change of the day.
    static double getCreditsAddedToday();
    static double getCreditsCollectedToday();

    // The keys of today's counters in the main box.
    static constexpr const char *kCreditsAddedKey = "creditsAddedToday";
    static constexpr const char *kCreditsCollectedKey = "creditsCollectedToday";

    // The day text the counters are kept under: "2025-3-7", without leading zeros.
    static QString creditStatDay(const QDate &date);

private:
    // Today's counters with the amount counted in.
    static std::vector<BoxWrite> countCredit(double amount);
};

} // namespace tillora
