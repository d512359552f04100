/*
 * Tests purchase and vendor records and the two classes that keep them in the purchases and
 * vendors boxes. The record tests check the exact key order and the number types written. Reads
 * are lenient about integers, nulls and unknown statuses, but strict about missing or wrongly
 * typed fields. Purchase::create and recalculate derive the totals from the lines. The DB tests
 * cover ordering, filters, statistics, calendar days and purchase numbers, and soft deletion of
 * vendors. They also check that a write failing on disk reaches the caller, by wrapping boxes in
 * FailingWritesBox. The DB tests run on the CoreTest fixture, with ScopedFixedClock pinning the
 * current time.
 */
#include <algorithm>
#include <functional>

#include "core_test_support.h"
#include "db/dbs.h"
#include "db/purchase_db.h"
#include "db/vendor_db.h"
#include "kevra/box/box_listenable.h"
#include "kevra/error.h"
#include "models/purchase.h"
#include "models/vendor.h"
#include "record_samples.h"
#include "utils/date_text.h"
#include "utils/format_error.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Parses a date-time text in the form stored records use, for createdAt values and for the fixed
// clock.
QDateTime at(const char *text) { return dateTimeFromText(QString::fromLatin1(text)); }

// Reads go to the real box; every write fails, as a full disk would make it.
class FailingWritesBox : public kevra::Box {
public:
    // kept_ is declared before inner_ and so is set first; inner_ is bound to the box kept_ owns,
    // so the reference stays valid as long as the wrapper lives.
    explicit FailingWritesBox(kevra::BoxPtr inner) : kept_(std::move(inner)), inner_(*kept_) {}
    QString name() const override { return inner_.name(); }
    bool isOpen() const override { return inner_.isOpen(); }
    QString path() const override { return inner_.path(); }
    size_t length() const override { return inner_.length(); }
    Value get(const kevra::Key &key, const Value &d) const override { return inner_.get(key, d); }
    bool containsKey(const kevra::Key &key) const override { return inner_.containsKey(key); }
    std::vector<kevra::Key> keys() const override { return inner_.keys(); }
    std::vector<Value> values() const override { return inner_.values(); }
    Map toMap() const override { return inner_.toMap(); }
    QFuture<void> put(const kevra::Key &, const Value &) override { return fail<void>(); }
    QFuture<void> putAll(const Map &) override { return fail<void>(); }
    QFuture<void> putAll(const std::vector<std::pair<kevra::Key, Value>> &) override { return fail<void>(); }
    QFuture<void> deleteKey(const kevra::Key &) override { return fail<void>(); }
    QFuture<void> deleteAll(const std::vector<kevra::Key> &) override { return fail<void>(); }
    QFuture<int64_t> add(const Value &) override { return fail<int64_t>(); }
    QFuture<int64_t> clear() override { return fail<int64_t>(); }
    QFuture<void> compact() override { return inner_.compact(); }
    QFuture<void> close() override { return inner_.close(); }
    QFuture<void> flush() override { return inner_.flush(); }
    kevra::Subscription watch(std::function<void(const kevra::BoxEvent &)> e, std::function<void()> d) override {
        return inner_.watch(std::move(e), std::move(d));
    }
    std::unique_ptr<kevra::BoxListenable> listenable(std::optional<std::vector<kevra::Key>> keys) override {
        return inner_.listenable(std::move(keys));
    }

private:
    template <typename T>
    static QFuture<T> fail() {
        return kevra::failedFuture<T>(kevra::KevraError("No space left on device"));
    }
    kevra::BoxPtr kept_;
    kevra::Box &inner_;
};

// Puts a FailingWritesBox over each named box of the registry; the others stay as they are.
void failWritesOf(std::initializer_list<LateBox *> failing) {
    std::vector<std::pair<LateBox *, kevra::BoxPtr>> boxes;
    for (const BoxSlot &s : boxSlots())
        if (s.variable->isAssigned()) boxes.emplace_back(s.variable, s.variable->ptr());
    DB::resetForTesting();
    for (auto &[variable, box] : boxes) {
        // Boxes are matched by the address of their registry variable, not by name.
        const bool fails = std::find(failing.begin(), failing.end(), variable) != failing.end();
        *variable = fails ? std::make_shared<FailingWritesBox>(box) : box;
    }
}

// The smallest purchase the tests build on: subtotal 10 plus tax 0.5 gives total 10.5, with no
// lines.
Map minimalPurchaseMap() {
    return record::MapBuilder()("id", "p1")("purchaseNo", "PO-20250307-001")("vendorId", "v1")("vendorName", "V")(
        "subtotal", 10.0)("taxAmount", 0.5)("totalAmount", 10.5)("createdAt", "2025-03-07T09:00:00.000");
}

Map minimalVendorMap() {
    return record::MapBuilder()("id", "v1")("name", "Acme")("phone", "555")("createdAt", "2025-03-07T09:00:00.000");
}

// The map is taken by value, so with and without return a changed copy and leave the caller's map
// as it was.
Map with(Map m, const char *key, const Value &v) {
    m.insert(Value(key), v);
    return m;
}

Map without(Map m, const char *key) {
    m.remove(Value(key));
    return m;
}

} // namespace

using PurchaseRecordTest = CoreTest;

// Keys are written in a fixed order, every money field and line amount as a double, the status by
// its name and times as text with milliseconds.
TEST_F(PurchaseRecordTest, PurchaseRoundTripKeepsEveryFieldAndDoubles) {
    const Purchase p = fullPurchase();
    const Map stored = p.toMap();
    EXPECT_EQ(keysOf(stored),
              QStringList({"id", "purchaseNo", "vendorId", "vendorName", "items", "subtotal", "taxRate",
                                    "taxAmount", "totalAmount", "notes", "status", "createdAt", "receivedAt",
                                    "createdBy"}));
    for (const char *key : {"subtotal", "taxRate", "taxAmount", "totalAmount"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(stored.value(key).isDouble());
    }
    EXPECT_EQ(stored.value("status"), Value("received"));
    EXPECT_EQ(stored.value("createdAt"), Value("2025-03-07T09:05:02.041"));

    const Map line = stored.value("items").toList().at(0).toMap();
    EXPECT_EQ(keysOf(line), QStringList({"productId", "productName", "quantity", "unitPrice", "taxRate",
                                                  "taxAmount", "total"}));
    for (const char *key : {"quantity", "unitPrice", "taxRate", "taxAmount", "total"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(line.value(key).isDouble());
    }

    // Through the box and back.
    wait(PurchaseDB::addPurchase(p));
    // Equality after going through the box shows no field is lost or changes type on the way.
    EXPECT_EQ(PurchaseDB::getPurchase(p.id), p);
    EXPECT_EQ(Purchase::fromMap(stored), p);
}

TEST_F(PurchaseRecordTest, VendorRoundTrip) {
    const Vendor v = fullVendor();
    const Map stored = v.toMap();
    EXPECT_EQ(keysOf(stored), QStringList({"id", "name", "contactPerson", "phone", "email", "address",
                                                    "taxNumber", "notes", "createdAt", "isActive"}));
    // A false isActive is written out, not left absent.
    EXPECT_EQ(stored.value("isActive"), Value(false));
    EXPECT_EQ(Vendor::fromMap(stored), v);
}

TEST_F(PurchaseRecordTest, AbsentAndNullOptionalFieldsReadAsDefaults) {
    // Each optional field is read both when left out and when present as null, and both must give
    // the same defaults.
    for (const bool asNull : {false, true}) {
        SCOPED_TRACE(asNull ? "null" : "absent");
        Map pm = minimalPurchaseMap();
        Map vm = minimalVendorMap();
        if (asNull) {
            for (const char *k : {"items", "taxRate", "notes", "status", "receivedAt", "createdBy"}) pm = with(pm, k, Value());
            for (const char *k : {"contactPerson", "email", "address", "taxNumber", "notes", "isActive"})
                vm = with(vm, k, Value());
        }
        const Purchase p = Purchase::fromMap(pm);
        EXPECT_TRUE(p.items.empty());
        EXPECT_EQ(p.taxRate, 0.0);
        EXPECT_EQ(p.notes, "");
        EXPECT_EQ(p.status, PurchaseStatus::pending);
        EXPECT_FALSE(p.receivedAt.has_value());
        EXPECT_FALSE(p.createdBy.has_value());

        const Vendor v = Vendor::fromMap(vm);
        EXPECT_EQ(v.contactPerson, "");
        EXPECT_EQ(v.email, "");
        EXPECT_EQ(v.address, "");
        EXPECT_EQ(v.taxNumber, "");
        EXPECT_EQ(v.notes, "");
        // An absent or null isActive reads as true, so an older vendor without the field counts as
        // active.
        EXPECT_TRUE(v.isActive);
    }
    // An unset received time is written as null, not left out.
    Purchase pending = Purchase::fromMap(minimalPurchaseMap());
    EXPECT_TRUE(pending.toMap().contains("receivedAt"));
    EXPECT_TRUE(pending.toMap().value("receivedAt").isNull());
}

TEST_F(PurchaseRecordTest, LenientReads) {
    // Integers where numbers are expected are taken as doubles; an unknown status is pending.
    const Map line = record::MapBuilder()("productId", "a")("productName", "A")("quantity", 2)("unitPrice", 5)(
        "taxAmount", 0)("total", 10);
    const Purchase p = Purchase::fromMap(with(with(with(minimalPurchaseMap(), "subtotal", Value(10)), "items",
                                                   Value::list({Value(line)})),
                                              "status", Value("lost")));
    EXPECT_EQ(p.subtotal, 10.0);
    EXPECT_EQ(p.items.at(0).total, 10.0);
    // A line without taxRate reads it as 0.
    EXPECT_EQ(p.items.at(0).taxRate, 0.0);
    EXPECT_EQ(p.status, PurchaseStatus::pending);
    EXPECT_TRUE(p.toMap().value("subtotal").isDouble());

    // A status that is no name at all is pending too, as a customer type stored as a number reads as
    // its default.
    for (const Value &status : {Value(int64_t(1)), Value(2.0), Value(true), Value::list({Value("received")})}) {
        SCOPED_TRACE(status.debugString().toStdString());
        // A status of the wrong type, number, bool or list, also reads as pending rather than
        // failing.
        EXPECT_EQ(Purchase::fromMap(with(minimalPurchaseMap(), "status", status)).status, PurchaseStatus::pending);
    }
}

TEST_F(PurchaseRecordTest, UnreadableRecordsFail) {
    const Map line = PurchaseItem::create("a", "A", 1.0, 1.0).toMap();
    struct Case {
        const char *name;
        std::function<void()> read;
    };
    // Each case is a missing required field or a field of the wrong shape, and each must throw
    // RecordError.
    const Case recordErrors[] = {
        {"empty purchase", [] { Purchase::fromMap(Map()); }},
        {"purchase without id", [] { Purchase::fromMap(without(minimalPurchaseMap(), "id")); }},
        {"purchase without createdAt", [] { Purchase::fromMap(without(minimalPurchaseMap(), "createdAt")); }},
        {"subtotal as text", [] { Purchase::fromMap(with(minimalPurchaseMap(), "subtotal", Value("10"))); }},
        {"items not a list", [] { Purchase::fromMap(with(minimalPurchaseMap(), "items", Value("x"))); }},
        {"line not a map", [] { Purchase::fromMap(with(minimalPurchaseMap(), "items", Value::list({Value(3)}))); }},
        {"line without total", [&] { PurchaseItem::fromMap(without(line, "total")); }},
        {"line quantity as text", [&] { PurchaseItem::fromMap(with(line, "quantity", Value("1"))); }},
        {"empty vendor", [] { Vendor::fromMap(Map()); }},
        {"vendor without phone", [] { Vendor::fromMap(without(minimalVendorMap(), "phone")); }},
        {"vendor isActive as text", [] { Vendor::fromMap(with(minimalVendorMap(), "isActive", Value("yes"))); }},
        {"vendor email as number", [] { Vendor::fromMap(with(minimalVendorMap(), "email", Value(1))); }},
    };
    for (const Case &c : recordErrors) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.read(), RecordError);
    }
    // A date text that does not parse throws FormatError instead, including a month of 13.
    EXPECT_THROW(Purchase::fromMap(with(minimalPurchaseMap(), "createdAt", Value("yesterday"))), FormatError);
    EXPECT_THROW(Vendor::fromMap(with(minimalVendorMap(), "createdAt", Value("2025-13-01T00:00:00.000"))), FormatError);

    // One unreadable purchase fails the whole list.
    wait(DB::purchases().put("broken", with(minimalPurchaseMap(), "vendorId", Value(7))));
    EXPECT_FALSE(PurchaseDB::getAllPurchases().ok());
}

TEST_F(PurchaseRecordTest, CreateComputesTotals) {
    ScopedFixedClock clock(at("2025-03-07T09:00:00.000"));
    // The line's total is 2 × 5 = 10 and the second line's is 1 × 10 = 10, so the subtotal is 20,
    // 5% tax is 1 and the total is 21.
    PurchaseItem first = PurchaseItem::create("a", "A", 2.0, 5.0);
    first.taxAmount = 99.0; // a line's own tax plays no part
    const Purchase p = Purchase::create({first, PurchaseItem::create("b", "B", 1.0, 10.0)}, "n", "PO-1", 5.0, "v", "V");
    EXPECT_EQ(first.total, 10.0);
    EXPECT_EQ(p.subtotal, 20.0);
    EXPECT_EQ(p.taxAmount, 1.0);
    EXPECT_EQ(p.totalAmount, 21.0);
    EXPECT_EQ(p.status, PurchaseStatus::pending);
    EXPECT_EQ(p.createdAt, at("2025-03-07T09:00:00.000"));
    EXPECT_FALSE(p.receivedAt.has_value());
    EXPECT_FALSE(p.createdBy.has_value());
    // A new id is 26 characters long.
    EXPECT_EQ(p.id.size(), 26);

    const Purchase more =
        p.copyWith([](Purchase &c) { c.items.push_back(PurchaseItem::create("c", "C", 4.0, 2.5)); }).recalculate();
    EXPECT_EQ(more.subtotal, 30.0);
    EXPECT_EQ(more.taxAmount, 1.5);
    EXPECT_EQ(more.totalAmount, 31.5);
    EXPECT_EQ(more.id, p.id);
}

TEST(PurchaseStatusText, NamesAndTextForm) {
    // toString prefixes the type name, while valueName and purchaseStatusFromName use the bare
    // name, and parsing is case-sensitive.
    EXPECT_EQ(toString(PurchaseStatus::cancelled), "PurchaseStatus.cancelled");
    EXPECT_EQ(valueName(PurchaseStatus::received), "received");
    EXPECT_EQ(purchaseStatusFromName("received"), PurchaseStatus::received);
    EXPECT_FALSE(purchaseStatusFromName("Received").has_value());
}

using PurchaseDBTest = CoreTest;

TEST_F(PurchaseDBTest, ListsNewestFirstAndFiltersByStatus) {
    auto make = [&](const char *id, const char *createdAt, PurchaseStatus status, double total) {
        Purchase p = Purchase::fromMap(minimalPurchaseMap());
        p.id = id;
        p.createdAt = at(createdAt);
        p.status = status;
        p.totalAmount = total;
        wait(PurchaseDB::addPurchase(p));
    };
    make("a", "2025-03-05T10:00:00.000", PurchaseStatus::received, 100.0);
    make("b", "2025-03-07T10:00:00.000", PurchaseStatus::pending, 20.5);
    make("c", "2025-03-06T10:00:00.000", PurchaseStatus::cancelled, 7.0);
    make("d", "2025-03-04T10:00:00.000", PurchaseStatus::pending, 1.0);

    auto ids = [](const std::vector<Purchase> &list) {
        QStringList out;
        for (const Purchase &p : list) out << p.id;
        return out.join(",");
    };
    // Newest first by createdAt: b on the 7th, c on the 6th, a on the 5th, d on the 4th; the
    // pending filter keeps that order.
    EXPECT_EQ(ids(PurchaseDB::getAllPurchases().valueOrThrow()), "b,c,a,d");
    EXPECT_EQ(ids(PurchaseDB::getPurchasesByStatus(PurchaseStatus::pending).valueOrThrow()), "b,d");
    EXPECT_FALSE(PurchaseDB::getPurchase("zzz").has_value());

    const Map stats = PurchaseDB::getStatistics();
    EXPECT_EQ(keysOf(stats), QStringList({"totalPurchases", "pendingCount", "receivedCount", "cancelledCount",
                                                   "totalAmount", "pendingAmount", "receivedAmount"}));
    EXPECT_EQ(stats.value("totalPurchases"), Value(int64_t(4)));
    EXPECT_EQ(stats.value("pendingCount"), Value(int64_t(2)));
    EXPECT_EQ(stats.value("receivedCount"), Value(int64_t(1)));
    EXPECT_EQ(stats.value("cancelledCount"), Value(int64_t(1)));
    // 100 + 20.5 + 7 + 1 = 128.5: the total counts cancelled purchases too, while pending gives
    // 20.5 + 1 = 21.5.
    EXPECT_EQ(stats.value("totalAmount"), Value(128.5));
    EXPECT_EQ(stats.value("pendingAmount"), Value(21.5));
    EXPECT_EQ(stats.value("receivedAmount"), Value(100.0));
}

TEST_F(PurchaseDBTest, EmptyStatisticsAreZerosOfTheirKinds) {
    // With no purchases the counts are still int64 and the amounts still doubles.
    const Map stats = PurchaseDB::getStatistics();
    EXPECT_EQ(stats.value("totalPurchases"), Value(int64_t(0)));
    EXPECT_EQ(stats.value("totalAmount"), Value(0.0));
}

TEST_F(PurchaseDBTest, MarkAsReceived) {
    const Purchase p = Purchase::fromMap(minimalPurchaseMap());
    wait(PurchaseDB::addPurchase(p));
    {
        ScopedFixedClock clock(at("2025-03-08T11:30:00.250"));
        // The received time comes from the clock at the moment of the call, 11:30:00.250 here, and
        // is stored as text with milliseconds.
        wait(PurchaseDB::markAsReceived(p.id));
    }
    const Purchase received = *PurchaseDB::getPurchase(p.id);
    EXPECT_EQ(received.status, PurchaseStatus::received);
    EXPECT_EQ(received.receivedAt, at("2025-03-08T11:30:00.250"));
    EXPECT_EQ(received.purchaseNo, p.purchaseNo);
    EXPECT_EQ(DB::purchases().get(p.id).toMap().value("receivedAt"), Value("2025-03-08T11:30:00.250"));

    // An unknown id writes nothing and still completes without error.
    wait(PurchaseDB::markAsReceived("nobody")); // completes, writes nothing
    EXPECT_EQ(DB::purchases().length(), 1u);
}

TEST_F(PurchaseDBTest, TodayIsTheHalfOpenCalendarDay) {
    // 30 March and 26 October 2025 are 23 and 25 hours long in Berlin.
    struct Case {
        const char *now;
        const char *createdAt;
        bool today;
    };
    // Midnight is inside today and the next midnight is not. On the short day 00:30 on the 31st is
    // already the next day, and on the long day 23:30 is still today.
    const Case cases[] = {
        {"2025-03-07T15:00:00.000", "2025-03-07T00:00:00.000", true},
        {"2025-03-07T15:00:00.000", "2025-03-07T23:59:59.999", true},
        {"2025-03-07T15:00:00.000", "2025-03-08T00:00:00.000", false},
        {"2025-03-07T15:00:00.000", "2025-03-06T23:59:59.999", false},
        {"2025-03-30T12:00:00.000", "2025-03-31T00:30:00.000", false},
        {"2025-03-30T12:00:00.000", "2025-03-30T23:30:00.000", true},
        {"2025-10-26T12:00:00.000", "2025-10-26T23:30:00.000", true},
        {"2025-10-26T12:00:00.000", "2025-10-27T00:00:00.000", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.now) + " / " + c.createdAt);
        // The box is emptied each case, so at most the one purchase just added can match.
        wait(DB::purchases().clear());
        Purchase p = Purchase::fromMap(minimalPurchaseMap());
        p.createdAt = at(c.createdAt);
        wait(PurchaseDB::addPurchase(p));
        ScopedFixedClock clock(at(c.now));
        EXPECT_EQ(PurchaseDB::getTodaysPurchases().valueOrThrow().size(), c.today ? 1u : 0u);
    }
}

TEST_F(PurchaseDBTest, PurchaseNumbersCountToday) {
    ScopedFixedClock clock(at("2025-03-07T15:00:00.000"));
    // With no purchases the first number of the day is 001.
    EXPECT_EQ(PurchaseDB::generatePurchaseNo(), "PO-20250307-001");
    const char *numbers[] = {"PO-20250307-001", "PO-20250307-002", "PO-20250306-001", "PO-20250307-003"};
    int i = 0;
    for (const char *no : numbers) {
        Purchase p = Purchase::fromMap(minimalPurchaseMap());
        p.id = QString::number(i++);
        p.purchaseNo = no;
        wait(PurchaseDB::addPurchase(p));
    }
    // Three numbers carry today's date, so the next is 004; the one dated the 6th does not count.
    EXPECT_EQ(PurchaseDB::generatePurchaseNo(), "PO-20250307-004");
}

TEST_F(PurchaseDBTest, FailedWritesReachTheCaller) {
    // The records are stored before wrapping, so the mark and delete calls below find them and
    // fail only when they write.
    wait(DB::purchases().put("p1", minimalPurchaseMap()));
    wait(DB::vendors().put("v1", minimalVendorMap()));
    // Only the purchases and vendors boxes are wrapped; the others keep writing normally.
    failWritesOf({&purchasesBox, &vendorsBox});
    EXPECT_THROW(wait(PurchaseDB::addPurchase(Purchase::fromMap(minimalPurchaseMap()))), kevra::KevraError);
    EXPECT_THROW(wait(PurchaseDB::markAsReceived("p1")), kevra::KevraError);
    EXPECT_THROW(wait(VendorDB::addVendor(Vendor::fromMap(minimalVendorMap()))), kevra::KevraError);
    EXPECT_THROW(wait(VendorDB::deleteVendor("v1")), kevra::KevraError);
}

using VendorDBTest = CoreTest;

TEST_F(VendorDBTest, DeletedVendorsStayStoredButHidden) {
    const Vendor acme = Vendor::create("Dock 1", "Sam", "sam@acme.example", "Acme", "", "555-0100", "");
    const Vendor zed = Vendor::create("", "", "", "Zed", "", "555-0200", "");
    wait(VendorDB::addVendor(acme));
    wait(VendorDB::addVendor(zed));
    ASSERT_TRUE(VendorDB::vendorNameExists("acme"));

    // Deleting marks the vendor inactive and keeps it stored; lists, search and the name check
    // then skip it, but getVendor still finds it.
    wait(VendorDB::deleteVendor(acme.id));
    EXPECT_EQ(VendorDB::getAllVendors().valueOrThrow().size(), 1u);
    EXPECT_TRUE(VendorDB::searchVendors("acme").valueOrThrow().empty());
    // The name check ignores case, as "acme" matched "Acme" before the delete.
    EXPECT_FALSE(VendorDB::vendorNameExists("Acme"));
    ASSERT_TRUE(VendorDB::getVendor(acme.id).has_value());
    EXPECT_FALSE(VendorDB::getVendor(acme.id)->isActive);
    EXPECT_EQ(DB::vendors().length(), 2u);

    // An unknown id completes and writes nothing, so the box keeps its two records.
    wait(VendorDB::deleteVendor("nobody")); // completes, writes nothing
    EXPECT_EQ(DB::vendors().length(), 2u);
}

TEST_F(VendorDBTest, SortSearchAndNameCheck) {
    Vendor a = Vendor::create("", "Rana Haddad", "", "acme traders", "", "04 111", "");
    Vendor z = Vendor::create("", "", "ORDERS@ZED.example", "Zed Supply", "", "04 222", "");
    Vendor m = Vendor::create("", "", "", "Mango Co", "", "050 999", "");
    for (Vendor *v : {&a, &z, &m}) wait(VendorDB::addVendor(*v));

    QStringList names;
    for (const Vendor &v : VendorDB::getVendorsSorted().valueOrThrow()) names << v.name;
    // The sort is case-sensitive: upper-case names come before "acme traders".
    EXPECT_EQ(names.join(","), "Mango Co,Zed Supply,acme traders");

    struct Case {
        const char *query;
        QStringList expected; // names, any order of keys
    };
    // The search ignores case and matches within the name, contact person, email or phone; "04 "
    // matches two phones but not "050 999", and an empty query returns every vendor.
    const Case cases[] = {
        {"ACME", {"acme traders"}},     {"haddad", {"acme traders"}}, {"orders@zed", {"Zed Supply"}},
        {"04 ", {"acme traders", "Zed Supply"}}, {"nothing", {}},     {"", {"acme traders", "Zed Supply", "Mango Co"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        QStringList found;
        for (const Vendor &v : VendorDB::searchVendors(c.query).valueOrThrow()) found << v.name;
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found, expected);
    }

    EXPECT_TRUE(VendorDB::vendorNameExists("ZED SUPPLY"));
    // The second argument leaves that vendor out of the check: leaving out Zed itself finds
    // nothing, leaving out acme still finds Zed.
    EXPECT_FALSE(VendorDB::vendorNameExists("zed supply", z.id));
    EXPECT_TRUE(VendorDB::vendorNameExists("zed supply", a.id));
    // The whole name must match; "Zed" alone is not a match.
    EXPECT_FALSE(VendorDB::vendorNameExists("Zed"));
}
