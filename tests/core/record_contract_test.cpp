// What every stored record kind promises: it reads back from its box file as it was stored, a field of
// the wrong kind (or a value that is no record at all, or a required field left out) is a damaged record
// that fails the whole list with that kind, and a closed box fails the list as missing. A kind read one
// record at a time fails that read the same way, as a ReadFailure of that kind, never as "no such
// record". One table of kinds, one set of tests.
#include <functional>
#include <vector>

#include "core_test_support.h"
#include "db/app_user_db.h"
#include "db/bill_db.h"
#include "db/category_db.h"
#include "db/customer_db.h"
#include "db/kot_option_db.h"
#include "db/product_db.h"
#include "db/purchase_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "db/vendor_db.h"
#include "record_samples.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// A field stored with a value its record cannot hold, or left out; a null key names the whole stored
// value.
struct WrongKind {
    const char *key;
    // The value written under key; it is ignored when removed is set.
    Value stored;
    // When set, key is taken out of the map instead of being given a value.
    bool removed = false;
};

// Builds a case that leaves key out of the record; the empty Value is never written.
WrongKind missing(const char *key) { return {key, Value(), true}; }

// Takes the map by value, so the sample map stays whole for the next case. It either removes the
// key or puts the wrong value under it.
Map replaced(Map m, const WrongKind &c) {
    if (c.removed) m.remove(Value(c.key));
    else m.insert(Value(c.key), c.stored);
    return m;
}

// A kind whose records are also read one at a time, by id.
template <typename Kind>
concept ReadOneByOne = requires { Kind::single(); };


// Each kind: a record with every field off its default, how it is stored and listed, how a raw value
// is stored in its place, and the wrong kinds its reader must refuse.
struct ProductKind {
    using Record = Product;
    // The box that list reads and that putRaw writes into.
    static kevra::Box &box() { return DB::products(); }
    static Product sample() { return fullProduct(); }
    static Map map(const Product &p) { return p.toMap(); }
    static Product read(const Map &m) { return Product::fromMap(m); }
    static QFuture<void> save(const Product &p) { return ProductDB::saveProduct(p); }
    static ReadResult<std::vector<Product>> list() { return ProductDB::getAllProducts(); }
    // Reads by the sample's id, which is the slot that save and putRaw both write.
    static std::optional<Product> single() { return ProductDB::getProduct(sample().id); }
    // Writes the raw value straight into the box under the sample's id without going through the
    // record's map. The list and the single read then meet it where the sample would be.
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // Numbers of the other numeric kind are refused as well (stock as a double, tax as an
        // integer), so the reader must not convert between them. Dates are refused as ISO text and
        // as a huge integer, and additionalInfo is refused with an integer key or as a list.
        return {{"name", Value(int64_t(3))},
                {"price", Value("10")},
                {"stock", Value(3.0)},
                {"minStockAlert", Value(5.0)},
                {"tax", Value(int64_t(5))},
                {"isActive", Value("yes")},
                {"category", Value(int64_t(1))},
                {"createdAt", Value("2025-03-07T09:05:00.000")},
                {"updatedAt", Value(int64_t(9'000'000'000'000'000LL))},
                {"additionalInfo", Value(Map{{Value(int64_t(1)), Value("x")}})},
                {"additionalInfo", Value::list({Value("x")})}};
    }
};

struct CategoryKind {
    using Record = Category;
    static kevra::Box &box() { return DB::categories(); }
    // Every field is set away from its default, so a field that is dropped or defaulted on the way
    // through the store shows up as a mismatch.
    static Category sample() {
        Category c;
        c.id = "01HZY0000000000000000000C1";
        c.name = "Drinks";
        c.imageUrl = "/img/drinks.png";
        c.description = "Cold and hot";
        c.isActive = false;
        c.displayOrder = 4;
        c.createdAt = isoTime("2025-03-07T09:05:02.041");
        c.updatedAt = isoTime("2025-03-09T07:00:00.000");
        c.usageCount = 9;
        c.additionalInfo = Map{{Value("colour"), Value("blue")}};
        return c;
    }
    static Map map(const Category &c) { return c.toMap(); }
    static Category read(const Map &m) { return Category::fromMap(m); }
    static QFuture<void> save(const Category &c) { return CategoryDB::saveCategory(c); }
    static ReadResult<std::vector<Category>> list() { return CategoryDB::getAllCategories(); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // Numbers of the wrong kind are refused here too: displayOrder as 1.0 and createdAt as
        // 1.5.
        return {{"name", Value(true)},
                {"displayOrder", Value(1.0)},
                {"createdAt", Value(1.5)},
                {"additionalInfo", Value("none")}};
    }
};

struct CustomerKind {
    using Record = CustomerModel;
    static kevra::Box &box() { return DB::customers(); }
    static CustomerModel sample() { return fullCustomer(); }
    static Map map(const CustomerModel &c) { return c.toMap(); }
    static CustomerModel read(const Map &m) { return CustomerModel::fromMap(m); }
    static QFuture<void> save(const CustomerModel &c) { return CustomerDB::saveCustomer(c); }
    static ReadResult<std::vector<CustomerModel>> list() { return CustomerDB::getAllCustomers(); }
    static std::optional<CustomerModel> single() { return CustomerDB::getCustomer(sample().id); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // Besides wrong values, a null fullName and five fields left out entirely (fullName,
        // phone, email, billingAddress and dateCreated) must each fail the read.
        return {{"fullName", Value()},           {"fullName", Value(int64_t(5))}, {"dateCreated", Value(int64_t(1))},
                {"dateCreated", Value("yesterday")}, {"taxNumber", Value(false)},     {"usageCount", Value(1.5)},
                {"creditBalance", Value("5")},   {"id", Value(int64_t(9))},       missing("fullName"),
                missing("phone"),                missing("email"),                missing("billingAddress"),
                missing("dateCreated")};
    }
};

struct StaffKind {
    using Record = AppUser;
    static kevra::Box &box() { return DB::staffs(); }
    static AppUser sample() {
        AppUser u;
        u.id = "s1";
        u.username = "amira";
        u.pin = "1234";
        u.role = "manager";
        u.status = "inactive";
        return u;
    }
    // The stored map is built field by field with MapBuilder, and save stores it as a one-element
    // bulk insert.
    static Map map(const AppUser &u) {
        return record::MapBuilder()("id", u.id)("username", u.username)("pin", u.pin)("role", u.role)("status", u.status);
    }
    static AppUser read(const Map &m) { return AppUser::fromMap(m); }
    static QFuture<void> save(const AppUser &u) { return AppUserDB::addBulkMap({map(u)}); }
    static ReadResult<std::vector<AppUser>> list() { return AppUserDB::getAll(); }
    static std::optional<AppUser> single() { return AppUserDB::get(sample().id); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // The pin must be stored as text: the integer 1234 is refused.
        return {{"id", Value(int64_t(1))},   {"username", Value(int64_t(1))}, {"pin", Value(int64_t(1234))},
                {"role", Value(int64_t(1))}, {"status", Value(true)}};
    }
};

struct BillKind {
    using Record = BillModel;
    static kevra::Box &box() { return DB::bills(); }
    static BillModel sample() { return fullBill(); }
    static Map map(const BillModel &b) { return b.toMap(); }
    static BillModel read(const Map &m) { return BillModel::fromMap(m); }
    static QFuture<void> save(const BillModel &b) { return BillDB::saveBill(b); }
    // BillDB lists bills as a map, so its values are turned into a vector. A failed read passes on
    // its error with no value, and an empty second member means no error.
    static ReadResult<std::vector<BillModel>> list() {
        ReadResult<BillMap> all = BillDB::getAllBillsAsMap();
        if (!all.ok()) return {std::nullopt, all.error};
        return {all.value->values(), {}};
    }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // Broken lines nested inside items: one line map gets an extra integer key 3 and another
        // loses its price. A line's failure must still surface as a damaged bill.
        Map intKeyedLine = fullBill().items.front().toMap();
        intKeyedLine.insert(Value(3), Value("x"));
        Map lineWithoutPrice = fullBill().items.front().toMap();
        lineWithoutPrice.remove(Value("price"));
        // createdAt is refused when left out, null, in integer milliseconds, as a date-time with
        // no time zone, or as the text "soon". items is refused as text, as a single line map that
        // is not in a list, and as a list holding text.
        return {missing("id"),
                {"id", Value(int64_t(1))},
                missing("billNo"),
                {"billNo", Value(int64_t(1000421000))},
                missing("createdAt"),
                {"createdAt", Value()},
                {"createdAt", Value(int64_t(1741338302041LL))},
                {"createdAt", Value::dateTimeWithoutTZ(1741338302041000LL)},
                {"createdAt", Value("soon")},
                {"items", Value("lines")},
                {"items", Value(fullBill().items.front().toMap())},
                {"items", Value::list({Value("a line")})},
                {"items", Value::list({Value(lineWithoutPrice)})},
                {"items", Value::list({Value(intKeyedLine)})},
                {"paidAmount", Value("50")},
                {"tenderAmount", Value(true)},
                {"discountOverall", Value("1")},
                {"isFinalized", Value(int64_t(1))},
                {"isFinalized", Value("false")},
                {"notes", Value(int64_t(5))},
                {"customerId", Value(int64_t(5))},
                {"customerName", Value(true)},
                {"cashierId", Value(int64_t(5))},
                {"storeId", Value(int64_t(5))},
                {"deliveryPersonId", Value(int64_t(5))}};
    }
};

struct TableKind {
    using Record = RestaurantTable;
    static kevra::Box &box() { return DB::tables(); }
    static RestaurantTable sample() { return fullTable(); }
    static Map map(const RestaurantTable &t) { return t.toMap(); }
    static RestaurantTable read(const Map &m) { return RestaurantTable::fromMap(m); }
    static QFuture<void> save(const RestaurantTable &t) { return TableDB::saveTable(t); }
    static ReadResult<std::vector<RestaurantTable>> list() { return TableDB::getAllTables(); }
    static std::optional<RestaurantTable> single() { return TableDB::getTable(sample().id); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // status is refused in three shapes (7, "available" and 1.0). activeOrderIds is refused as
        // text and as a list holding a number or a null.
        return {{"status", Value(7)},          {"status", Value("available")}, {"status", Value(1.0)},
                {"capacity", Value(4.0)},      {"capacity", Value("4")},       {"x", Value("12")},
                {"y", Value(true)},            {"id", Value(int64_t(1741338302041LL))},
                {"name", Value(4)},            {"sectionId", Value(4)},        {"shape", Value(0)},
                {"activeOrderIds", Value("a")}, {"activeOrderIds", Value::list({Value("a"), Value(2)})},
                {"activeOrderIds", Value::list({Value()})}};
    }
};

struct SectionKind {
    using Record = Section;
    // Sections share the tables box with TableKind, so closing it in the closed-box test closes it
    // for both kinds.
    static kevra::Box &box() { return DB::tables(); }
    static Section sample() { return fullSection(); }
    static Map map(const Section &s) { return s.toMap(); }
    static Section read(const Map &m) { return Section::fromMap(m); }
    static QFuture<void> save(const Section &s) { return TableDB::saveSection(s); }
    static ReadResult<std::vector<Section>> list() { return TableDB::getAllSections(); }
    // All sections are kept as one list under kSectionsKey, so the raw value is stored as the only
    // element of that list. This replaces every stored section.
    static QFuture<void> putRaw(const Value &v) { return box().put(TableDB::kSectionsKey, Value::list({v})); }
    static std::vector<WrongKind> wrongKinds() {
        // A colour is refused both as hex text and as the double 4294967295.0.
        return {{"color", Value("0xFFFFFFFF")}, {"color", Value(4294967295.0)}, {"id", Value(1)}, {"name", Value(false)}};
    }
};

struct TableOrderKind {
    using Record = TableOrder;
    static kevra::Box &box() { return DB::tableOrders(); }
    static TableOrder sample() { return fullOrder(); }
    static Map map(const TableOrder &o) { return o.toMap(); }
    static TableOrder read(const Map &m) { return TableOrder::fromMap(m); }
    static QFuture<void> save(const TableOrder &o) { return TableOrderDB::saveOrder(o); }
    static ReadResult<std::vector<TableOrder>> list() { return TableOrderDB::getAllOrders(); }
    static std::optional<TableOrder> single() { return TableOrderDB::getOrder(sample().id); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // A line with its id removed, placed in items so a line's own failure must fail the whole
        // order.
        Map lineWithoutId = fullOrder().items.front().toMap();
        lineWithoutId.remove(Value("id"));
        // startTime is refused both as text of milliseconds and as a double. isSettled is refused
        // both as 1 and as "true".
        return {{"status", Value(4)},          {"status", Value("active")},     {"orderType", Value("dineIn")},
                {"startTime", Value("1741338400000")}, {"startTime", Value(1741338400000.0)},
                {"id", Value(int64_t(1741338400000LL))}, {"tableId", Value(4)},  {"tableNumber", Value(4)},
                {"deliveryPersonId", Value(true)}, {"items", Value("line")},
                {"items", Value(fullOrder().items.front().toMap())}, {"items", Value::list({Value("line")})},
                {"items", Value::list({Value(lineWithoutId)})}, {"totalAmount", Value("30")},
                {"discountAmount", Value(false)}, {"notes", Value(1)},         {"isSettled", Value(1)},
                {"isSettled", Value("true")},  {"customerPhone", Value(501234567)}};
    }
};

struct PurchaseKind {
    using Record = Purchase;
    static kevra::Box &box() { return DB::purchases(); }
    static Purchase sample() { return fullPurchase(); }
    static Map map(const Purchase &p) { return p.toMap(); }
    static Purchase read(const Map &m) { return Purchase::fromMap(m); }
    static QFuture<void> save(const Purchase &p) { return PurchaseDB::addPurchase(p); }
    static ReadResult<std::vector<Purchase>> list() { return PurchaseDB::getAllPurchases(); }
    static std::optional<Purchase> single() { return PurchaseDB::getPurchase(sample().id); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // A null id, and items as text or as a list holding a bare number, must each fail.
        return {{"id", Value()},          {"subtotal", Value("10")},          {"items", Value("x")},
                {"items", Value::list({Value(3)})}, {"createdAt", Value("yesterday")}, {"vendorId", Value(7)}};
    }
};

struct VendorKind {
    using Record = Vendor;
    static kevra::Box &box() { return DB::vendors(); }
    static Vendor sample() {
        Vendor v = fullVendor();
        v.isActive = true; // the list leaves deleted vendors out
        return v;
    }
    static Map map(const Vendor &v) { return v.toMap(); }
    static Vendor read(const Map &m) { return Vendor::fromMap(m); }
    static QFuture<void> save(const Vendor &v) { return VendorDB::addVendor(v); }
    static ReadResult<std::vector<Vendor>> list() { return VendorDB::getAllVendors(); }
    static std::optional<Vendor> single() { return VendorDB::getVendor(sample().id); }
    static QFuture<void> putRaw(const Value &v) { return box().put(sample().id, v); }
    static std::vector<WrongKind> wrongKinds() {
        // A null phone, and a month of 13 in createdAt, must each fail the read.
        return {{"phone", Value()},
                {"isActive", Value("yes")},
                {"email", Value(1)},
                {"createdAt", Value("2025-13-01T00:00:00.000")}};
    }
};

struct KotOptionKind {
    using Record = KotOption;
    static kevra::Box &box() { return DB::kotOptions(); }
    static KotOption sample() {
        KotOption o;
        o.id = "7f2c1c1e-3d6b-4c43-9b1e-8a4d2f0e9c11";
        o.label = "Extra cheese";
        o.price = 2.0;
        o.parentId = QString("group-1");
        return o;
    }
    static Map map(const KotOption &o) { return o.toMap(); }
    static KotOption read(const Map &m) { return KotOption::fromMap(m); }
    static QFuture<void> save(const KotOption &o) { return KotOptionDB::save(o); }
    static ReadResult<std::vector<KotOption>> list() { return KotOptionDB::getAll(); }
    // KOT options, like sections, are kept as one list under kListKey, so the raw value becomes
    // that list's only element.
    static QFuture<void> putRaw(const Value &v) { return box().put(KotOptionDB::kListKey, Value::list({v})); }
    static std::vector<WrongKind> wrongKinds() {
        return {{"id", Value(int64_t(1))}, {"label", Value(true)}, {"parentId", Value(int64_t(5))}, {"price", Value("2")}};
    }
};

// The read of the sample's record fails as a ReadFailure of that kind, never as a record or as none.
template <typename Kind>
void expectSingleReadFails(ReadErrorKind kind) {
    // The value single returns is discarded: any return, whether a record or nullopt, fails the
    // test. An exception other than ReadFailure escapes, and gtest reports it as a failure.
    try {
        Kind::single();
        ADD_FAILURE() << "read as a record or as none";
    } catch (const ReadFailure &e) {
        EXPECT_EQ(e.error().kind, kind) << e.what();
    }
}

// Typed fixture over CoreTest; wait and reopenBoxes are reached through this because the base
// depends on the type parameter.
template <typename Kind>
class RecordContract : public CoreTest {};

using Kinds = ::testing::Types<ProductKind, CategoryKind, CustomerKind, StaffKind, BillKind, TableKind, SectionKind,
                               TableOrderKind, PurchaseKind, VendorKind, KotOptionKind>;
// Every typed test below runs once for each kind in Kinds, each time with a fresh fixture.
TYPED_TEST_SUITE(RecordContract, Kinds);

TYPED_TEST(RecordContract, AStoredRecordReadsBackTheSameFromItsFile) {
    using Kind = TypeParam;
    const typename Kind::Record sample = Kind::sample();
    // Round trip in memory first, so a mismatch here lies in the record's own map and read, not in
    // the store.
    EXPECT_EQ(Kind::read(Kind::map(sample)), sample);
    this->wait(Kind::save(sample));
    // Reopening the boxes makes the list below read what was written to the file.
    this->reopenBoxes();
    const auto listed = Kind::list();
    ASSERT_TRUE(listed.ok()) << listed.error.text().toStdString();
    // Exactly one record must come back, the one just saved.
    ASSERT_EQ(listed.value->size(), 1u);
    EXPECT_EQ(listed.value->front(), sample);
    // The concept holds only for kinds that declare single(), so the call is compiled only for
    // them.
    if constexpr (ReadOneByOne<Kind>) {
        EXPECT_EQ(Kind::single(), std::optional(sample));
    }
}

TYPED_TEST(RecordContract, EveryWrongKindIsADamagedRecordThatFailsItsWholeList) {
    using Kind = TypeParam;
    const Map stored = Kind::map(Kind::sample());
    std::vector<WrongKind> cases = Kind::wrongKinds();
    // Adds a case for every kind that stores plain text where a whole record should be, marked by
    // a null key.
    cases.push_back({nullptr, Value("not a record")});
    for (const WrongKind &c : cases) {
        // The trace names the case, for example "phone left out" or "price = " followed by the
        // value's debug string.
        SCOPED_TRACE(std::string(c.key ? c.key : "the whole record") +
                     (c.removed ? std::string(" left out") : " = " + c.stored.debugString().toStdString()));
        // A null key stores the wrong value itself, and any other key stores the sample map with
        // one field changed.
        const Value damaged = c.key ? Value(replaced(stored, c)) : c.stored;
        // read takes a Map, so a value that is not a map is checked only through the list.
        if (damaged.isMap()) {
            try {
                Kind::read(damaged.toMap());
                ADD_FAILURE() << "read";
            } catch (...) {
                // Whatever read throws must classify as damaged.
                const ReadError error = readErrorOf(std::current_exception());
                EXPECT_EQ(error.kind, ReadErrorKind::damaged) << error.text().toStdString();
            }
        }
        // Each case writes to the same slot as every other case and as the sample.
        this->wait(Kind::putRaw(damaged));
        const auto listed = Kind::list();
        // The list must fail outright; leaving out the bad record and returning the rest would not
        // pass.
        ASSERT_FALSE(listed.ok()) << "a damaged record was listed as if it were not there";
        EXPECT_EQ(listed.error.kind, ReadErrorKind::damaged) << listed.error.text().toStdString();
        // The failure must say what went wrong, not only which kind it is.
        EXPECT_FALSE(listed.error.reason.isEmpty());
        // Passed on as one step of a larger read, the failure keeps its kind.
        try {
            // valueOrThrow rethrows the list's error, and it must match exactly, kind and words.
            Kind::list().valueOrThrow();
            ADD_FAILURE() << "read";
        } catch (const ReadFailure &e) {
            EXPECT_EQ(e.error(), listed.error);
        }
        if constexpr (ReadOneByOne<Kind>) expectSingleReadFails<Kind>(ReadErrorKind::damaged);
    }
}

TYPED_TEST(RecordContract, AClosedBoxFailsEveryReadAsMissingNotEmpty) {
    using Kind = TypeParam;
    // Before the close, an empty box must list as an empty vector, not as a failure.
    ASSERT_TRUE(Kind::list().ok());
    EXPECT_TRUE(Kind::list().value->empty()) << "nothing stored is an empty list";
    // Closes the kind's box while the fixture still holds it, so the reads below meet a closed
    // box.
    this->wait(Kind::box().close());
    // A closed box must fail as missing instead of returning an empty list, matching how the
    // closed-box store error is classified.
    const auto listed = Kind::list();
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error.kind, ReadErrorKind::missing) << listed.error.text().toStdString();
    if constexpr (ReadOneByOne<Kind>) expectSingleReadFails<Kind>(ReadErrorKind::missing);
}

} // namespace
