/*
 * Reads and writes customers in DB::customers() and keeps two running counters in DB::main():
 * credit given and payments collected on one day, with the day they belong to stored beside them.
 * A credit change is first checked by creditUpdateRefusal. It is then written through
 * OperationLog::run as the customer's new balance, together with the three counter entries from
 * countCredit. Counters stored under an earlier day read as zero and are restarted on the next
 * credit change.
 */
#include "db/customer_db.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "db/dbs.h"
#include "db/operation_log.h"
#include "kevra/future.h"
#include "utils/clock.h"
#include "utils/money_amount.h"
#include "utils/number_field.h"

namespace tillora {

namespace {
constexpr const char *kAddedKey = CustomerDB::kCreditsAddedKey;
constexpr const char *kCollectedKey = CustomerDB::kCreditsCollectedKey;
// The day the two counters were counted on, as creditStatDay writes it.
constexpr const char *kDayKey = "lastCreditStatDate";

double storedCounter(const char *key) {
    return readOrThrow({}, [key] {
        const Value v = DB::main().get(key);
        // A counter never written reads as zero.
        return v.isNull() ? 0.0 : record::asNum(v, key);
    });
}

bool countersAreToday() {
    return readOrThrow({}, [] {
        const Value day = DB::main().get(kDayKey);
        // Counters of any other day, or with no day stored, count as not today and read as zero.
        return day.isString() && day.toString() == CustomerDB::creditStatDay(Clock::now().date());
    });
}
} // namespace

QString CustomerDB::creditStatDay(const QDate &date) {
    // Numbers are not padded, so 7 March 2025 gives "2025-3-7". Stored days are compared as text,
    // so changing this form would make every stored day differ from today.
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

namespace {
std::vector<CustomerModel> allCustomers() {
    kevra::Box &box = DB::customers();
    const std::vector<kevra::Key> keys = box.keys();
    const std::vector<Value> values = box.values();
    std::vector<CustomerModel> customers;
    customers.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        customers.push_back(CustomerModel::fromMap(record::asMap(values[i], "customer"), keys[i].toString()));
    // Newest dateCreated first; stable_sort keeps customers of the same date in key order.
    std::stable_sort(customers.begin(), customers.end(),
                     [](const CustomerModel &a, const CustomerModel &b) { return a.dateCreated > b.dateCreated; });
    return customers;
}
} // namespace

ReadResult<std::vector<CustomerModel>> CustomerDB::getAllCustomers() { return readOrError(allCustomers); }

std::optional<CustomerModel> CustomerDB::getCustomer(const QString &id) {
    return readOrThrow({}, [&id]() -> std::optional<CustomerModel> {
        const Value stored = DB::customers().get(id);
        if (stored.isNull()) return std::nullopt;
        return CustomerModel::fromMap(record::asMap(stored, "customer"), id);
    });
}

QFuture<void> CustomerDB::saveCustomer(const CustomerModel &customer) {
    return DB::customers().put(customer.id, customer.toMap());
}

QFuture<void> CustomerDB::updateCustomer(const CustomerModel &customer) {
    // Either way a replace of the key; the result is the write's, so a failed save is reported.
    return saveCustomer(customer);
}

ReadResult<std::vector<CustomerModel>> CustomerDB::getCustomersWithCredit() {
    return readOrError([] {
        std::vector<CustomerModel> owing;
        for (CustomerModel &c : allCustomers())
            if (c.creditBalance > 0) owing.push_back(std::move(c));
        return owing;
    });
}

std::optional<QString> CustomerDB::creditUpdateRefusal(const QString &id, double amount) {
    const std::optional<CustomerModel> customer = getCustomer(id);
    // With no such customer there is nothing to refuse, and updateCreditBalance then writes
    // nothing.
    if (!customer) return std::nullopt;
    const double balance = customer->creditBalance;
    const double after = roundToCents(balance + amount);
    // A balance stored past the range (written before sums were checked) may still be paid down:
    // any change that brings it nearer the range is taken.
    const bool towardRange = std::isfinite(balance) && !isMoneyInRange(balance) && std::fabs(after) < std::fabs(balance);
    if (!isMoneyInRange(amount) || (!isMoneyInRange(after) && !towardRange))
        return std::isfinite(balance) ? tooLargeMessage(QStringLiteral("The balance"))
                                      : QStringLiteral("The balance is out of range: it is no number, and no amount changes it");
    // An amount of zero is checked against the collected counter; the sum adds |amount|, as
    // countCredit does.
    const double counter = amount > 0 ? getCreditsAddedToday() : getCreditsCollectedToday();
    if (!isMoneyInRange(roundToCents(counter + std::fabs(amount))))
        return tooLargeMessage(amount > 0 ? QStringLiteral("Today's credits given") : QStringLiteral("Today's payments collected"));
    return std::nullopt;
}

QFuture<void> CustomerDB::updateCreditBalance(const QString &id, double amount) {
    return OperationLog::run(QStringLiteral("credit"), [id, amount] {
        // The refusal is thrown as std::out_of_range before any write is built.
        if (const std::optional<QString> refusal = creditUpdateRefusal(id, amount))
            throw std::out_of_range(refusal->toStdString());
        std::vector<BoxWrite> writes;
        kevra::Box *box = &DB::customers();
        // The customer is read again here, after the refusal check; a missing one gives no writes.
        const Value stored = box->get(id);
        if (stored.isNull()) return writes;
        const CustomerModel customer = CustomerModel::fromMap(record::asMap(stored, "customer"), id);
        // Kept to the cent: float sums of cents would leave a customer "owing" 5.55e-17.
        const CustomerModel updated =
            customer.copyWith([amount](CustomerModel &c) { c.creditBalance = roundToCents(c.creditBalance + amount); });
        writes.push_back({OperationLog::boxName(*box), kevra::Key(id), Value(updated.toMap())});
        for (BoxWrite &w : countCredit(amount)) writes.push_back(std::move(w));
        return writes;
    });
}

std::vector<BoxWrite> CustomerDB::countCredit(double amount) {
    const QString mainName = OperationLog::boxName(DB::main());
    // On a new day both counters restart from zero, and all three entries are written each time,
    // so the day moves on too. For example, with yesterday's added at 50, a credit of 20 today
    // stores added 20, collected 0 and today's day.
    const bool today = countersAreToday();
    double added = today ? storedCounter(kAddedKey) : 0.0;
    double collected = today ? storedCounter(kCollectedKey) : 0.0;
    if (amount > 0) added = roundToCents(added + amount);
    if (amount < 0) collected = roundToCents(collected + std::fabs(amount));
    return {
        {mainName, kevra::Key(kAddedKey), Value(added)},
        {mainName, kevra::Key(kCollectedKey), Value(collected)},
        {mainName, kevra::Key(kDayKey), Value(creditStatDay(Clock::now().date()))},
    };
}

// Stale counters read as zero without being rewritten; the next countCredit replaces them.
double CustomerDB::getCreditsAddedToday() { return countersAreToday() ? storedCounter(kAddedKey) : 0.0; }

double CustomerDB::getCreditsCollectedToday() {
    return countersAreToday() ? storedCounter(kCollectedKey) : 0.0;
}

} // namespace tillora
