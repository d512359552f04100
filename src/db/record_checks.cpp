/*
 * Checks writes to registry boxes by decoding the value with the readers the data classes use, and
 * lets their exceptions carry the reason. A static table maps each box name to its check.
 * checkRecordWrite first checks that the key is storable, stops there for a deletion, and then
 * runs the box's check if the box has one.
 */
#include "db/record_checks.h"

#include <functional>
#include <map>

#include "configs/main_db.h"
#include "db/bill_db.h"
#include "db/customer_db.h"
#include "db/table_db.h"
#include "models/app_user.h"
#include "models/customer_model.h"
#include "models/record.h"
#include "models/restaurant_table.h"
#include "models/section.h"
#include "models/table_order.h"

namespace tillora {

namespace {

using kevra::Key;
using kevra::Value;
using Check = std::function<void(const Key &, const Value &)>;

void checkTables(const Key &key, const Value &v) {
    // The sections key holds a list that is checked element by element as sections; every other
    // key of the box holds a single table.
    if (key.isString() && key.utf8() == TableDB::kSectionsKey) {
        for (const Value &element : record::asList(v, TableDB::kSectionsKey))
            Section::fromMap(stringKeyedMap(element, TableDB::kSectionsKey));
        return;
    }
    RestaurantTable::fromMap(stringKeyedMap(v, "table"));
}

// Only the keys whose readers would fail on another kind; other settings take any value.
void checkMain(const Key &key, const Value &v) {
    // Keys that are not strings match no named setting, so any value passes.
    if (!key.isString()) return;
    const std::string_view name = key.utf8();
    if (name == InvoiceConfigs::kCounterKey) record::asInt(v, InvoiceConfigs::kCounterKey);
    for (const char *counter : {CustomerDB::kCreditsAddedKey, CustomerDB::kCreditsCollectedKey})
        if (name == counter) record::asNum(v, counter);
}

const std::map<QString, Check> &checks() {
    // Built once on first use as a function-local static and shared by every call after that.
    static const std::map<QString, Check> table = {
        {QStringLiteral("bBills"), [](const Key &, const Value &v) { BillDB::readBill(v); }},
        {QStringLiteral("bTableOrders"),
         [](const Key &, const Value &v) { TableOrder::fromMap(stringKeyedMap(v, "table order")); }},
        {QStringLiteral("bTables"), &checkTables},
        {QStringLiteral("bCustomers"),
         [](const Key &k, const Value &v) { CustomerModel::fromMap(record::asMap(v, "customer"), k.toString()); }},
        {QStringLiteral("bStaffs"),
         [](const Key &k, const Value &v) { AppUser::fromMap(record::asMap(v, "staff"), k.toString()); }},
        {QStringLiteral("bMain"), &checkMain},
    };
    return table;
}

} // namespace

void checkRecordWrite(const QString &box, const Key &key, const std::optional<Value> &value) {
    key.checkStorable();
    if (!value) return;
    const auto it = checks().find(box);
    // A box that is not in the table accepts any value once its key has passed.
    if (it != checks().end()) it->second(key, *value);
}

} // namespace tillora
