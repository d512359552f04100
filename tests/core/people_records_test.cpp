/*
 * Checks customer and staff records and their stores. CustomerModel and AppUser are read from maps
 * and written to them, with defaults for missing keys and errors for wrong kinds. CustomerDB lists
 * and updates customers and moves credit balances. While doing so it keeps two daily counters in
 * the main box, which count from zero when lastCreditStatDate is not today. AppUserDB lists staff
 * for sign-in and delivery and reports damaged records as read failures. Tests that depend on the
 * day fix the clock, and the helpers write stored maps directly so records can hold values the
 * models would not make.
 */
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "configs/main_db.h"
#include "core_test_support.h"
#include "db/app_user_db.h"
#include "db/customer_db.h"
#include "kevra/error.h"
#include "models/app_user.h"
#include "models/customer_model.h"
#include "record_samples.h"
#include "utils/format_error.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Parses an ISO time with milliseconds, the form used for dateCreated and for fixing the clock.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// Builds a stored customer map; a null id leaves out the id key, so the record must get its id
// elsewhere.
Map customerMap(const char *id, const char *created, double credit) {
    Map m;
    if (id) m.insert("id", id);
    m.insert("fullName", "Mira Stone");
    m.insert("phone", "0501234567");
    m.insert("email", "");
    m.insert("billingAddress", "");
    m.insert("dateCreated", created);
    m.insert("creditBalance", credit);
    return m;
}

// The username is "user " plus the id; a null role or status leaves that key out so the defaults
// apply.
Map staffMap(const char *id, const char *role, const char *status = nullptr) {
    Map m{{Value("id"), Value(id)}, {Value("username"), Value(QString("user %1").arg(id))},
          {Value("pin"), Value("1234")}};
    if (role) m.insert("role", role);
    if (status) m.insert("status", status);
    return m;
}

// Collects ids in list order, for any record type with an id field.
QStringList ids(const auto &records) {
    QStringList out;
    for (const auto &r : records) out << r.id;
    return out;
}

} // namespace

TEST(PeopleRecords, CustomerRoundTrip) {
    const CustomerModel c = fullCustomer();

    const Map stored = c.toMap();
    QStringList keys;
    for (const auto &[k, v] : stored) keys << k.toString();
    // Every field is written, in this order, optional ones included.
    EXPECT_EQ(keys, QStringList({"id", "fullName", "phone", "email", "billingAddress", "taxNumber", "customerType",
                                 "dateCreated", "status", "usageCount", "creditBalance"}));
    EXPECT_EQ(stored.value("customerType"), Value("business"));
    EXPECT_EQ(stored.value("status"), Value("blacklisted"));
    // The creation time is stored as ISO text with milliseconds, and enumerations are stored as
    // their plain names.
    EXPECT_EQ(stored.value("dateCreated"), Value("2025-03-07T09:05:02.041"));
    EXPECT_TRUE(stored.value("creditBalance").isDouble());
    EXPECT_EQ(CustomerModel::fromMap(stored), c);
    // toString gives the type-qualified name, unlike the plain names stored in the map.
    EXPECT_EQ(toString(CustomerType::business), "CustomerType.business");
    EXPECT_EQ(toString(CustomerStatus::inactive), "CustomerStatus.inactive");
}

TEST(PeopleRecords, CustomerWithOnlyRequiredKeysReadsDefaults) {
    Map m = customerMap(nullptr, "2025-03-07T09:05:02.041", 0.0);
    m.remove("creditBalance");
    const CustomerModel c = CustomerModel::fromMap(m);
    // Without an id key, a fresh 26-character id is made.
    EXPECT_EQ(c.id.size(), 26);
    EXPECT_EQ(c.taxNumber, "");
    EXPECT_EQ(c.customerType, CustomerType::individual);
    EXPECT_EQ(c.status, CustomerStatus::active);
    EXPECT_EQ(c.usageCount, 0);
    EXPECT_EQ(c.creditBalance, 0.0);

    // Unknown enumeration names fall back instead of failing; a whole-number balance is a double.
    m.insert("customerType", "vip");
    // A status stored as a number falls back to active, as an unknown name does.
    m.insert("status", int64_t(2));
    m.insert("creditBalance", int64_t(7));
    const CustomerModel lenient = CustomerModel::fromMap(m);
    EXPECT_EQ(lenient.customerType, CustomerType::individual);
    EXPECT_EQ(lenient.status, CustomerStatus::active);
    EXPECT_EQ(lenient.creditBalance, 7.0);
}

// The wrong kinds of a customer's fields, and the required ones left out, are in the record contract's
// table; a creation time that is no time is a format error of its own.
TEST(PeopleRecords, ACreationTimeThatIsNoTimeIsAFormatError) {
    Map m = customerMap("c", "2025-03-07T09:05:02.041", 1.0);
    m.insert("dateCreated", Value("yesterday"));
    // "yesterday" is text, the right kind, but no time, so it fails as a format error.
    EXPECT_THROW(CustomerModel::fromMap(m), FormatError);
}

TEST(PeopleRecords, StaffMapReadsDefaults) {
    const AppUser empty = AppUser::fromMap(Map());
    EXPECT_EQ(empty.id.size(), 26);
    EXPECT_EQ(empty.username, "");
    EXPECT_EQ(empty.pin, "");
    // An empty map gives role "cashier" and status "active", which counts as active.
    EXPECT_EQ(empty.role, "cashier");
    EXPECT_EQ(empty.status, "active");
    EXPECT_TRUE(empty.isActive());
    // The second argument supplies the id when the map has none.
    EXPECT_EQ(AppUser::fromMap(Map(), "s-9").id, "s-9");
}

class CustomerDBTest : public CoreTest {};

TEST_F(CustomerDBTest, ListsNewestFirstAndFiltersCredit) {
    wait(DB::customers().put("a", customerMap("a", "2025-01-01T10:00:00.000", 0.0)));
    wait(DB::customers().put("b", customerMap("b", "2025-03-01T10:00:00.000", 12.5)));
    wait(DB::customers().put("c", customerMap("c", "2025-02-01T10:00:00.000", -5.0)));
    wait(DB::customers().put("d", customerMap("d", "2024-12-01T10:00:00.000", 3.0)));
    // Newest first by dateCreated: b in March, c in February, a in January, d in December 2024.
    EXPECT_EQ(ids(CustomerDB::getAllCustomers().valueOrThrow()), QStringList({"b", "c", "a", "d"}));
    // Only positive balances count as credit: c owes -5 and a has 0, so neither is listed.
    EXPECT_EQ(ids(CustomerDB::getCustomersWithCredit().valueOrThrow()), QStringList({"b", "d"}));
    EXPECT_FALSE(CustomerDB::getCustomer("zzz").has_value());

    // One customer whose date cannot be read makes both list reads fail rather than skipping it.
    wait(DB::customers().put("e", customerMap("e", "not a date", 0.0)));
    EXPECT_FALSE(CustomerDB::getAllCustomers().ok());
    EXPECT_FALSE(CustomerDB::getCustomersWithCredit().ok());
}

TEST_F(CustomerDBTest, UpdateCustomerReplacesOrAdds) {
    CustomerModel c = CustomerModel::create("Ana Reed", "050", "", "", "", CustomerType::individual,
                                            CustomerStatus::active);
    wait(CustomerDB::updateCustomer(c));
    EXPECT_EQ(CustomerDB::getCustomer(c.id), c);
    c.phone = "051";
    // A second update with the same id replaces the record instead of adding one.
    wait(CustomerDB::updateCustomer(c));
    EXPECT_EQ(DB::customers().length(), 1u);
    EXPECT_EQ(CustomerDB::getCustomer(c.id)->phone, "051");
}

TEST_F(CustomerDBTest, CreditUpdatesOfKeylessRecordKeepOneCustomer) {
    wait(DB::customers().put("c-1", customerMap(nullptr, "2025-03-01T10:00:00.000", 0.0)));
    // The stored map has no id, so the customer takes the key "c-1"; both updates write back under
    // that key, giving 30 - 10 = 20 in one record.
    wait(CustomerDB::updateCreditBalance("c-1", 30.0));
    wait(CustomerDB::updateCreditBalance("c-1", -10.0));
    ASSERT_EQ(DB::customers().keys().size(), 1u);
    const CustomerModel c = *CustomerDB::getCustomer("c-1");
    EXPECT_EQ(c.id, "c-1");
    EXPECT_EQ(c.creditBalance, 20.0);
    EXPECT_EQ(CustomerDB::getCustomersWithCredit().valueOrThrow().size(), 1u);
}

TEST_F(CustomerDBTest, CreditUpdatesKeepBalanceAndCountersToTheCent) {
    wait(DB::customers().put("c", customerMap("c", "2025-03-01T10:00:00.000", 0.0)));
    // Positive amounts add to today's credit given and negative ones to today's payments
    // collected, so 0.1 + 0.2 is given and 0.3 collected.
    for (double amount : {0.1, 0.2, -0.3}) wait(CustomerDB::updateCreditBalance("c", amount));
    // In plain doubles this leaves 5.55e-17, and the customer would still be listed as owing.
    EXPECT_EQ(CustomerDB::getCustomer("c")->creditBalance, 0.0);
    EXPECT_TRUE(CustomerDB::getCustomersWithCredit().valueOrThrow().empty());
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.3);
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 0.3);
}

TEST_F(CustomerDBTest, DailyCountersStartAfreshEachDay) {
    wait(DB::customers().put("c", customerMap("c", "2025-03-01T10:00:00.000", 0.0)));
    // Yesterday's totals are still stored.
    wait(DB::main().put("creditsAddedToday", Value(99.0)));
    wait(DB::main().put("creditsCollectedToday", Value(11.0)));
    // Yesterday's date is stored in the same unpadded form that updates write, as the later checks
    // show.
    wait(DB::main().put("lastCreditStatDate", Value("2025-3-4")));

    ScopedFixedClock clock(at("2025-03-05T10:00:00.000"));
    // The stored day is not today, so the stored 99 and 11 are not reported.
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.0);
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 0.0);

    // The first update of the day counts from zero and stores today's date.
    wait(CustomerDB::updateCreditBalance("c", 50.0));
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 50.0);
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 0.0);
    EXPECT_EQ(DB::main().get("lastCreditStatDate"), Value("2025-3-5"));

    wait(CustomerDB::updateCreditBalance("c", -20.0));
    // A zero amount changes neither counter.
    wait(CustomerDB::updateCreditBalance("c", 0.0));
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 50.0);
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 20.0);
    EXPECT_TRUE(DB::main().get("creditsCollectedToday").isDouble());
    EXPECT_EQ(CustomerDB::getCustomer("c")->creditBalance, 30.0);

    // The next morning nothing has changed yet: today's totals are zero, not yesterday's.
    Clock::setFixed(at("2025-03-06T08:00:00.000"));
    // Before any update on the new day, both reads already give zero.
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.0);
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 0.0);
    wait(CustomerDB::updateCreditBalance("c", -5.0));
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.0);
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 5.0);
    EXPECT_EQ(DB::main().get("lastCreditStatDate"), Value("2025-3-6"));
}

TEST_F(CustomerDBTest, ABalanceOrADaysTotalPastTheRangeIsRefusedAndNothingIsWritten) {
    ScopedFixedClock clock(at("2025-03-05T10:00:00.000"));
    wait(DB::customers().put("a", customerMap("a", "2025-03-01T10:00:00.000", 999999000.0)));
    wait(DB::customers().put("b", customerMap("b", "2025-03-01T10:00:00.000", 0.0)));
    wait(DB::customers().put("inf", customerMap("inf", "2025-03-01T10:00:00.000", INFINITY)));
    // Stored past the range before sums were checked: it may be paid down toward the range only.
    wait(DB::customers().put("big", customerMap("big", "2025-03-01T10:00:00.000", 2e9)));
    // Cases run in order and build on each other. b's 999,999,999.99 fills today's credit given,
    // so a's 0.01 passes the balance limit but not the day's. b paying it back fills today's
    // collected, so a's -0.01 is refused likewise. a's 999.99 runs after the clock moves a day,
    // taking a from 999,999,000 to 999,999,999.99.
    const struct {
        const char *id;
        double amount;
        const char *refusal;
    } cases[] = {
        {"a", 1000.0, "The balance would be too large (the limit is 999,999,999.99)"},
        {"a", 1e308, "The balance would be too large (the limit is 999,999,999.99)"},
        {"inf", -5.0, "The balance is out of range: it is no number, and no amount changes it"},
        {"b", 999999999.99, ""},
        {"a", 0.01, "Today's credits given would be too large (the limit is 999,999,999.99)"},
        {"b", -999999999.99, ""},
        {"a", -0.01, "Today's payments collected would be too large (the limit is 999,999,999.99)"},
        {"a", 999.99, ""}, // a new day starts the counters again
        {"big", 5.0, "The balance would be too large (the limit is 999,999,999.99)"},
        {"big", -5.0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.amount));
        // An accepted case for "a" first moves the clock to the next day so the day's totals start
        // again; only the 999.99 case matches.
        if (QLatin1String(c.refusal).isEmpty() && QLatin1String(c.id) == "a") Clock::setFixed(at("2025-03-06T10:00:00.000"));
        const double before = CustomerDB::getCustomer(c.id)->creditBalance;
        const double added = CustomerDB::getCreditsAddedToday();
        const double collected = CustomerDB::getCreditsCollectedToday();
        // creditUpdateRefusal gives no text when the update is allowed.
        EXPECT_EQ(CustomerDB::creditUpdateRefusal(c.id, c.amount).value_or(QString()), c.refusal);
        if (*c.refusal == 0) {
            wait(CustomerDB::updateCreditBalance(c.id, c.amount));
            continue;
        }
        // A refused update throws out_of_range and leaves the balance and both counters untouched.
        EXPECT_THROW(wait(CustomerDB::updateCreditBalance(c.id, c.amount)), std::out_of_range);
        EXPECT_EQ(CustomerDB::getCustomer(c.id)->creditBalance, before);
        EXPECT_EQ(CustomerDB::getCreditsAddedToday(), added);
        EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), collected);
    }
    EXPECT_EQ(CustomerDB::getCustomer("a")->creditBalance, 999999999.99);
    // "big" started at 2e9, past the limit; paying 5 moves it toward the range and is allowed,
    // leaving 1,999,999,995.
    EXPECT_EQ(CustomerDB::getCustomer("big")->creditBalance, 1999999995.0);
}

TEST_F(CustomerDBTest, CreditUpdateOfUnknownCustomerChangesNothing) {
    ScopedFixedClock clock(at("2025-12-24T10:00:00.000"));
    // An unknown id writes nothing, not even the day's counters or date.
    wait(CustomerDB::updateCreditBalance("nobody", 10.0));
    EXPECT_EQ(DB::customers().length(), 0u);
    for (const char *key : {"creditsAddedToday", "creditsCollectedToday", "lastCreditStatDate"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(DB::main().containsKey(key));
    }
    EXPECT_EQ(CustomerDB::creditStatDay(QDate(2025, 12, 24)), "2025-12-24");
}

TEST_F(CustomerDBTest, CreditUpdateOfUnreadableCustomerFailsAsAWrite) {
    wait(DB::customers().put("bad", Map{{Value("fullName"), Value(int64_t(1))}}));
    // The record is there but unreadable, so the update fails as RecordError and the date key is
    // never written.
    EXPECT_THROW(wait(CustomerDB::updateCreditBalance("bad", 5.0)), RecordError);
    EXPECT_FALSE(DB::main().containsKey("lastCreditStatDate"));
}

using AppUserDBTest = CoreTest;

TEST_F(AppUserDBTest, SignInAndDriverListsHoldActiveStaffOnly) {
    wait(AppUserDB::addBulkMap({
        staffMap("s3", "delivery_person"),
        staffMap("s1", nullptr),
        staffMap("s2", "manager"),
        staffMap("s4", "cashier", "inactive"),
        staffMap("s5", "delivery_person", "suspended"),
        staffMap("s6", "Delivery_Person"),
    }));
    // Listed by id, not in the order added.
    EXPECT_EQ(ids(AppUserDB::getAll().valueOrThrow()), QStringList({"s1", "s2", "s3", "s4", "s5", "s6"}));
    // s1 was stored without a role and reads as a cashier.
    EXPECT_EQ(AppUserDB::get(QString("s1"))->role, "cashier");
    // Sign-in lists active staff who are no delivery persons: s4 (inactive) and s5 (suspended) are
    // left out. s6's "Delivery_Person" does not match the delivery role, so s6 is listed here and
    // not among drivers.
    EXPECT_EQ(ids(AppUserDB::getPosUsers().valueOrThrow()), QStringList({"s1", "s2", "s6"}));
    EXPECT_EQ(ids(AppUserDB::getDeliveryPersons().valueOrThrow()), QStringList({"s3"}));
    // Inactive staff stay readable by id: old bills still name them.
    EXPECT_EQ(AppUserDB::get(QString("s4"))->username, "user s4");

    wait(AppUserDB::deleteAll());
    EXPECT_TRUE(AppUserDB::getAll().valueOrThrow().empty());
}

TEST_F(AppUserDBTest, AnUnreadableStaffRecordIsADamagedReadNeverNoOne) {
    wait(DB::staffs().put("text", Value("not a map")));
    wait(DB::staffs().put("badKind", Map{{Value("username"), Value(int64_t(7))}}));
    wait(DB::staffs().put("keyless", Map{{Value("username"), Value("Omar")}}));
    // No id and an unknown id both read as no one; a record stored without an id key takes its box
    // key.
    EXPECT_FALSE(AppUserDB::get(std::nullopt).has_value());
    EXPECT_FALSE(AppUserDB::get(QString("missing")).has_value());
    EXPECT_EQ(AppUserDB::get(QString("keyless"))->id, "keyless");
    ASSERT_TRUE(AppUserDB::find(QString("missing")).ok());
    EXPECT_FALSE(AppUserDB::find(QString("missing")).value->has_value());
    EXPECT_EQ(AppUserDB::find(QString("keyless")).value->value().id, "keyless");
    for (const char *id : {"text", "badKind"}) {
        SCOPED_TRACE(id);
        try {
            AppUserDB::get(QString(id));
            ADD_FAILURE() << "read as a staff member or as no one";
        } catch (const ReadFailure &e) {
            // A record that is no map, or has a field of the wrong kind, fails as damaged and
            // names the staff key.
            EXPECT_EQ(e.error().kind, ReadErrorKind::damaged);
            EXPECT_EQ(e.error().what, QStringLiteral("staff \"%1\"").arg(id));
        }
        const ReadResult<std::optional<AppUser>> found = AppUserDB::find(QString(id));
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error.kind, ReadErrorKind::damaged);
        EXPECT_TRUE(found.error.text().startsWith(QStringLiteral("staff \"%1\": ").arg(id))) << found.error.text().toStdString();
    }
    // A single damaged record makes every list read fail.
    EXPECT_FALSE(AppUserDB::getAll().ok());
    EXPECT_FALSE(AppUserDB::getPosUsers().ok());
    EXPECT_FALSE(AppUserDB::getDeliveryPersons().ok());
    // The signed-in manager whose record is damaged is a failure to be told, not a cashier.
    wait(MainDB::setCurrentUserId("badKind"));
    // With a damaged record signed in, isManager throws rather than answering false.
    EXPECT_THROW(isManager(), ReadFailure);
}

TEST_F(AppUserDBTest, AddBulkMapStopsAtAMapWithoutId) {
    Map noId = staffMap("x", "cashier");
    noId.remove("id");
    // The map without an id stops the bulk add: s1 before it is kept, and s2 after it is not
    // written.
    EXPECT_THROW(wait(AppUserDB::addBulkMap({staffMap("s1", nullptr), noId, staffMap("s2", nullptr)})),
                 kevra::KevraError);
    EXPECT_EQ(ids(AppUserDB::getAll().valueOrThrow()), QStringList({"s1"}));
}

TEST_F(AppUserDBTest, IsManagerNeedsAnActiveManagerSignedIn) {
    // With no one signed in there is no manager.
    EXPECT_FALSE(isManager());
    wait(AppUserDB::addBulkMap({
        staffMap("boss", "manager"),
        staffMap("gone", "manager", "inactive"),
        staffMap("upper", "Manager"),
        staffMap("till", "cashier"),
    }));
    struct Case {
        const char *signedIn;
        bool manager;
    };
    // Only an active staff member whose role is exactly "manager" counts; "Manager", an inactive
    // manager and an unknown id do not.
    const Case cases[] = {{"boss", true}, {"gone", false}, {"upper", false}, {"till", false}, {"nobody", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signedIn);
        wait(MainDB::setCurrentUserId(c.signedIn));
        EXPECT_EQ(isManager(), c.manager);
    }
}
