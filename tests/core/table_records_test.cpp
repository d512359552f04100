// Tables, sections and table orders: their maps, enumerations and the two stores.
#include <functional>

#include "core_test_support.h"
#include "db/open_boxes.h"
#include "kevra/error.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "models/restaurant_table.h"
#include "models/section.h"
#include "models/table_order.h"
#include "record_samples.h"

using namespace tillora;
using namespace tillora::test;

namespace {

using TableRecordsTest = CoreTest;

// Takes the map by value and returns the changed copy. Calls can therefore nest, as in
// with(with(Map(), "x", ...), "y", ...), without touching a shared map.
Map with(Map m, const char *key, const Value &v) {
    m.insert(Value(key), v);
    return m;
}

// Fills only the fields the store operations touch: name "Table " + id (so "t1" gives "Table t1"),
// capacity 4, status, order ids and section. x, y and shape keep their defaults. Expected tables
// built with the same helper therefore compare equal as a whole.
RestaurantTable tableWith(const QString &id, TableStatus status, QStringList orders, const QString &section = "s1") {
    RestaurantTable t;
    t.id = id;
    t.name = "Table " + id;
    t.sectionId = section;
    t.capacity = 4;
    t.status = status;
    t.activeOrderIds = std::move(orders);
    return t;
}

} // namespace

// ---- Enumerations ----------------------------------------------------------------------------------

TEST(TableEnums, PositionsNamesAndTextForms) {
    // toString gives the "Type.value" form, while valueName below gives the bare value name. Both
    // walk the k-arrays in position order.
    QStringList texts;
    for (TableStatus s : kTableStatuses) texts << toString(s);
    EXPECT_EQ(texts, QStringList({"TableStatus.available", "TableStatus.reserved", "TableStatus.onDine",
                                  "TableStatus.unpaid"}));
    texts.clear();
    for (TableOrderStatus s : kTableOrderStatuses) texts << toString(s);
    EXPECT_EQ(texts, QStringList({"TableOrderStatus.active", "TableOrderStatus.printed",
                                  "TableOrderStatus.completed", "TableOrderStatus.voided"}));
    texts.clear();
    for (OrderType t : kOrderTypes) texts << toString(t);
    EXPECT_EQ(texts, QStringList({"OrderType.dineIn", "OrderType.takeaway", "OrderType.delivery"}));
    EXPECT_EQ(valueName(TableStatus::onDine), "onDine");
    EXPECT_EQ(valueName(OrderType::takeaway), "takeaway");

    // fromMap reads status as an integer position into the matching k-array. For example, 2
    // decodes to kTableStatuses[2], onDine, for a table, and to kTableOrderStatuses[2] for an
    // order.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(RestaurantTable::fromMap(with(Map(), "status", Value(i))).status, kTableStatuses[i]);
        EXPECT_EQ(TableOrder::fromMap(with(Map(), "status", Value(i))).status, kTableOrderStatuses[i]);
    }
    // Order types have three positions, so only 0 to 2 are checked here. Position 3 is rejected in
    // the failures test.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TableOrder::fromMap(with(Map(), "orderType", Value(i))).orderType, kOrderTypes[i]);
}

// ---- Records ---------------------------------------------------------------------------------------

TEST(RestaurantTableTest, MapKeysPositionsAndDoubles) {
    // keysOf keeps key order, so this pins the written order, not just the key set. status is
    // written as its integer position (1 here), not as text.
    const Map m = fullTable().toMap();
    EXPECT_EQ(keysOf(m),
              QStringList({"id", "name", "sectionId", "capacity", "x", "y", "shape", "status", "activeOrderIds"}));
    EXPECT_EQ(m.value("status"), Value(1));
    EXPECT_EQ(m.value("capacity"), Value(6));
    // x must be a double in the map, not merely equal to 120. A stored integer would still compare
    // differently.
    EXPECT_TRUE(m.value("x").isDouble());
    EXPECT_EQ(m.value("x"), Value(120.0));
    EXPECT_EQ(m.value("activeOrderIds").toStringList(), QStringList({"1741338400000", "1741338500000"}));
    EXPECT_EQ(RestaurantTable::fromMap(m), fullTable());
}

TEST(RestaurantTableTest, EmptyMapGivesDefaults) {
    // Defaults when a key is missing: empty texts, zero numbers, shape "rect", status available
    // and no order ids.
    const RestaurantTable t = RestaurantTable::fromMap(Map());
    EXPECT_EQ(t.id, "");
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.sectionId, "");
    EXPECT_EQ(t.capacity, 0);
    EXPECT_EQ(t.x, 0.0);
    EXPECT_EQ(t.y, 0.0);
    EXPECT_EQ(t.shape, "rect");
    EXPECT_EQ(t.status, TableStatus::available);
    EXPECT_TRUE(t.activeOrderIds.isEmpty());
    // A map whose keys are all present but null decodes exactly like the empty map, so null is
    // read as absent for every field.
    Map nulls;
    for (const char *key : {"id", "name", "sectionId", "capacity", "x", "y", "shape", "status", "activeOrderIds"})
        nulls.insert(Value(key), Value());
    EXPECT_EQ(RestaurantTable::fromMap(nulls), t);
    // Any number is taken as a double; a general list of texts reads like a text list.
    const RestaurantTable ints = RestaurantTable::fromMap(
        with(with(with(Map(), "x", Value(3)), "y", Value(-4)), "activeOrderIds", Value::list({Value("a")})));
    // The integer 3 and -4 come back as 3.0 and -4.0. A general list holding one text reads as the
    // one-entry QStringList.
    EXPECT_EQ(ints.x, 3.0);
    EXPECT_EQ(ints.y, -4.0);
    EXPECT_EQ(ints.activeOrderIds, QStringList({"a"}));
}

TEST(RestaurantTableTest, CopyWithChangesOnlyItsFields) {
    const RestaurantTable t = fullTable();
    // Empty Changes returns an equal table. Giving an empty list for activeOrderIds counts as a
    // change, not as "keep", as the expected table with no ids shows.
    EXPECT_EQ(t.copyWith(RestaurantTable::Changes{}), t);
    const RestaurantTable c =
        t.copyWith({.activeOrderIds = QStringList{}, .capacity = 2, .name = "T9", .status = TableStatus::onDine});
    RestaurantTable expected = t;
    expected.activeOrderIds = {};
    expected.capacity = 2;
    expected.name = "T9";
    expected.status = TableStatus::onDine;
    EXPECT_EQ(c, expected);
}

TEST(SectionTest, MapAndDefaults) {
    const Map m = fullSection().toMap();
    EXPECT_EQ(keysOf(m), QStringList({"id", "name", "color"}));
    // The colour is stored as a 64-bit integer. 0xFF0D6646 is above the signed 32-bit maximum, so
    // it would not fit in a 32-bit int.
    EXPECT_EQ(m.value("color"), Value(int64_t(0xFF0D6646)));
    EXPECT_EQ(Section::fromMap(m), fullSection());

    const Section empty = Section::fromMap(Map());
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.color, 4294967295); // opaque white
    // A null colour falls back to the same default as a missing one.
    EXPECT_EQ(Section::fromMap(with(with(Map(), "id", Value("s")), "color", Value())).color, 4294967295);
}

TEST(TableOrderTest, MapKeysInStoredOrder) {
    const Map m = fullOrder().toMap();
    EXPECT_EQ(keysOf(m), QStringList({"id", "tableId", "startTime", "status", "tableNumber", "items", "customerId",
                                      "customerName", "customerPhone", "orderType", "deliveryPersonId",
                                      "totalAmount", "discountAmount", "notes", "isSettled"}));
    // Two enumerations are stored as integer positions: status 1 and orderType 2. startTime is
    // stored as a 64-bit integer.
    EXPECT_EQ(m.value("status"), Value(1));
    EXPECT_EQ(m.value("orderType"), Value(2));
    EXPECT_EQ(m.value("startTime"), Value(1741338400000LL));
    // Both amounts must be stored as doubles, even when their values are whole.
    for (const char *key : {"totalAmount", "discountAmount"}) EXPECT_TRUE(m.value(key).isDouble()) << key;
    EXPECT_EQ(m.value("totalAmount"), Value(30.0));
    // items holds one map per line, and each map equals that line's own toMap.
    EXPECT_EQ(m.value("items").toList().at(0), Value(tableLine("[#00001]", 10.0).toMap()));
    EXPECT_EQ(TableOrder::fromMap(m), fullOrder());

    TableOrder none = fullOrder();
    none.tableId.reset();
    none.customerId.reset();
    none.customerName.reset();
    none.customerPhone.reset();
    none.tableNumber.reset();
    none.deliveryPersonId.reset();
    const Map n = none.toMap();
    EXPECT_EQ(n.size(), 15u); // none values are written too
    // Each reset field is written with a null value, not left out. fromMap turns that null back
    // into an empty optional, so the round trip still gives equal orders.
    for (const char *key : {"tableId", "tableNumber", "customerId", "customerName", "customerPhone",
                            "deliveryPersonId"})
        EXPECT_TRUE(n.contains(key) && n.value(key).isNull()) << key;
    EXPECT_EQ(TableOrder::fromMap(n), none);
}

TEST(TableOrderTest, EmptyMapGivesDefaults) {
    // Defaults for a missing key: empty optionals, startTime 0, status active, orderType dineIn,
    // zero amounts and isSettled false.
    const TableOrder o = TableOrder::fromMap(Map());
    EXPECT_EQ(o.id, "");
    EXPECT_FALSE(o.tableId);
    EXPECT_EQ(o.startTime, 0);
    EXPECT_EQ(o.status, TableOrderStatus::active);
    EXPECT_FALSE(o.tableNumber);
    EXPECT_TRUE(o.items.empty());
    EXPECT_FALSE(o.customerId);
    EXPECT_FALSE(o.customerName);
    EXPECT_FALSE(o.customerPhone);
    EXPECT_EQ(o.orderType, OrderType::dineIn);
    EXPECT_FALSE(o.deliveryPersonId);
    EXPECT_EQ(o.totalAmount, 0.0);
    EXPECT_EQ(o.discountAmount, 0.0);
    EXPECT_EQ(o.notes, "");
    EXPECT_FALSE(o.isSettled);
    // As with tables, every key present but null decodes like the empty map.
    Map nulls;
    for (const char *key : {"id", "tableId", "startTime", "status", "tableNumber", "items", "customerId",
                            "customerName", "customerPhone", "orderType", "deliveryPersonId", "totalAmount",
                            "discountAmount", "notes", "isSettled"})
        nulls.insert(Value(key), Value());
    EXPECT_EQ(TableOrder::fromMap(nulls), o);
    // Integer amounts are accepted and widened, so 25 and 1 read as 25.0 and 1.0.
    const TableOrder ints = TableOrder::fromMap(with(with(Map(), "totalAmount", Value(25)), "discountAmount", Value(1)));
    EXPECT_EQ(ints.totalAmount, 25.0);
    EXPECT_EQ(ints.discountAmount, 1.0);
    // "" is kept as a text, not turned into none.
    EXPECT_EQ(TableOrder::fromMap(with(Map(), "tableId", Value(""))).tableId, QString(""));
}

TEST(TableOrderTest, CopyWithChangesOnlyItsFields) {
    const TableOrder o = fullOrder();
    // Setting isSettled to false is an explicit change, because fullOrder's value differs. The
    // fields not named keep fullOrder's values.
    EXPECT_EQ(o.copyWith(TableOrder::Changes{}), o);
    const TableOrder c =
        o.copyWith({.deliveryPersonId = "driver-9", .isSettled = false, .status = TableOrderStatus::completed});
    TableOrder expected = o;
    expected.deliveryPersonId = "driver-9";
    expected.isSettled = false;
    expected.status = TableOrderStatus::completed;
    EXPECT_EQ(c, expected);
}

TEST(TableRecordsFailures, ReadsThatFail) {
    enum class Kind { Table, Order };
    struct Case {
        const char *what;
        Kind kind;
        Map map;
    };
    // Out-of-range positions throw rather than clamp or fall back to a default. Tables have four
    // statuses, so 4 and 7 fail; orders have three types, so 3 fails. Negative positions fail for
    // both.
    const std::vector<Case> cases = {
        // Enumeration positions a table and an order cannot hold; the wrong kinds of their fields are in
        // the record contract's table.
        {"table: status 7", Kind::Table, with(Map(), "status", Value(7))},
        {"table: status 4", Kind::Table, with(Map(), "status", Value(4))},
        {"table: status -1", Kind::Table, with(Map(), "status", Value(-1))},
        {"order: status 4", Kind::Order, with(Map(), "status", Value(4))},
        {"order: status -1", Kind::Order, with(Map(), "status", Value(-1))},
        {"order: orderType 3", Kind::Order, with(Map(), "orderType", Value(3))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The kind picks which decoder gets the map, since the same status key means different
        // enumerations for tables and orders.
        switch (c.kind) {
        case Kind::Table: EXPECT_THROW(RestaurantTable::fromMap(c.map), RecordError); break;
        case Kind::Order: EXPECT_THROW(TableOrder::fromMap(c.map), RecordError); break;
        }
    }
}

// ---- The stores: round trips through the files ------------------------------------------------------

using TableStoreTest = TableRecordsTest;

TEST_F(TableStoreTest, FullRecordsRoundTripThroughTheFiles) {
    wait(TableDB::saveTable(fullTable()));
    wait(TableDB::saveSection(fullSection()));
    wait(TableOrderDB::saveOrder(fullOrder()));
    // Reopening the boxes means the reads below see what was kept across a reopen, not values
    // cached from the writes above.
    reopenBoxes();

    const Value table = DB::tables().get(fullTable().id);
    ASSERT_TRUE(table.isMap());
    // Whole doubles must stay doubles through the reopen. y 80.0 must still equal Value(80.0), and
    // the line's quantity must still be a double.
    EXPECT_TRUE(table.toMap().value("x").isDouble());
    EXPECT_EQ(table.toMap().value("y"), Value(80.0));
    EXPECT_EQ(TableDB::getTable(fullTable().id), fullTable());
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), std::vector<Section>{fullSection()});

    const Value order = DB::tableOrders().get(fullOrder().id);
    ASSERT_TRUE(order.isMap());
    EXPECT_TRUE(order.toMap().value("totalAmount").isDouble());
    EXPECT_EQ(order.toMap().value("discountAmount"), Value(2.0));
    const Map storedLine = order.toMap().value("items").toList().at(0).toMap();
    EXPECT_EQ(storedLine.value("price"), Value(10.0));
    EXPECT_TRUE(storedLine.value("quantity").isDouble());
    EXPECT_EQ(TableOrderDB::getOrder(fullOrder().id), fullOrder());
    const TableOrder read = *TableOrderDB::getOrder(fullOrder().id);
    EXPECT_EQ(read.totalAmount, 30.0);
    // Options nested inside a line inside an order survive the reopen too.
    EXPECT_EQ(read.items.at(0).kotOptions, (KotOptions{{"Extra mint", 1.0}}));
}

// ---- TableDB ---------------------------------------------------------------------------------------

TEST_F(TableStoreTest, TablesInKeyOrderWithoutSections) {
    wait(TableDB::saveSection(fullSection()));
    // Sections live in the same box under their own key. getAllTables skips that key, so a box
    // holding only sections gives an empty list.
    EXPECT_TRUE(TableDB::getAllTables().valueOrThrow().empty()); // a box holding only "sections"

    // The tables are saved out of key order on purpose: 041, then 040, then 042. getAllTables
    // returns them sorted by key.
    wait(TableDB::saveTable(tableWith("1741338302041", TableStatus::available, {}, "s1")));
    wait(TableDB::saveTable(tableWith("1741338302040", TableStatus::available, {}, "s2")));
    wait(TableDB::saveTable(tableWith("1741338302042", TableStatus::available, {}, "s1")));
    QStringList ids;
    for (const RestaurantTable &t : TableDB::getAllTables().valueOrThrow()) ids << t.id;
    EXPECT_EQ(ids, QStringList({"1741338302040", "1741338302041", "1741338302042"}));

    ids.clear();
    // Filtering by section keeps the key order: only 041 and 042 are in "s1".
    for (const RestaurantTable &t : TableDB::getTablesBySection("s1").valueOrThrow()) ids << t.id;
    EXPECT_EQ(ids, QStringList({"1741338302041", "1741338302042"}));
    EXPECT_TRUE(TableDB::getTablesBySection("none").valueOrThrow().empty());

    // Deleting removes the key itself, so getTable gives none and the count drops from 3 to 2.
    wait(TableDB::deleteTable("1741338302041"));
    EXPECT_FALSE(TableDB::getTable("1741338302041"));
    EXPECT_FALSE(DB::tables().containsKey("1741338302041"));
    EXPECT_EQ(TableDB::getAllTables().valueOrThrow().size(), 2u);
}

// No table is stored under the sections' key, which shares the box; a value that is no table is a
// damaged one (the record contract's table), never "no such table".
TEST_F(TableStoreTest, GetTableGivesNoneOnlyWhereNoTableIsStored) {
    EXPECT_FALSE(TableDB::getTable("nope"));
    wait(TableDB::saveSection(fullSection()));
    // Asking for the sections key gives none instead of trying to decode the section list as a
    // table.
    EXPECT_FALSE(TableDB::getTable(TableDB::kSectionsKey));
    wait(DB::tables().put("odd", with(Map(), "status", Value(7))));
    // A value that fails to decode throws from getTable. getAllTables reports the same fault
    // through a result that is not ok, instead of throwing.
    EXPECT_THROW(TableDB::getTable("odd"), RecordError);
    EXPECT_FALSE(TableDB::getAllTables().ok());
}

TEST_F(TableStoreTest, UpdateTableStatus) {
    wait(TableDB::saveTable(tableWith("t1", TableStatus::available, {"o1"})));
    // Only status changes; the held order id "o1" and the other fields stay as saved.
    wait(TableDB::updateTableStatus("t1", TableStatus::reserved));
    RestaurantTable expected = tableWith("t1", TableStatus::reserved, {"o1"});
    EXPECT_EQ(TableDB::getTable("t1"), expected);
    // An unknown id writes nothing, so no table is created for it.
    wait(TableDB::updateTableStatus("absent", TableStatus::reserved));
    EXPECT_FALSE(DB::tables().containsKey("absent"));
}

TEST_F(TableStoreTest, AddOrderToTable) {
    wait(TableDB::saveTable(tableWith("t1", TableStatus::available, {})));
    // The first order on a table sets its status to onDine. Adding the same id again leaves a
    // single entry.
    wait(TableDB::addOrderToTable("t1", "A"));
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList({"A"}));
    EXPECT_EQ(TableDB::getTable("t1")->status, TableStatus::onDine);
    wait(TableDB::addOrderToTable("t1", "A")); // twice with the same id leaves one entry
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList({"A"}));
    wait(TableDB::addOrderToTable("t1", "B"));
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList({"A", "B"}));

    // An id already held changes nothing, the status neither.
    wait(TableDB::saveTable(tableWith("t2", TableStatus::reserved, {"C"})));
    // Because "C" is already held, the table is left untouched and stays reserved. Compare t1,
    // where a new id moved the status to onDine.
    wait(TableDB::addOrderToTable("t2", "C"));
    EXPECT_EQ(TableDB::getTable("t2"), tableWith("t2", TableStatus::reserved, {"C"}));

    // An absent table is not made.
    wait(TableDB::addOrderToTable("absent", "A"));
    EXPECT_FALSE(DB::tables().containsKey("absent"));

    // The other fields are kept.
    RestaurantTable t = fullTable();
    t.activeOrderIds = {};
    t.status = TableStatus::available;
    wait(TableDB::saveTable(t));
    wait(TableDB::addOrderToTable(t.id, "D"));
    RestaurantTable expected = t;
    expected.activeOrderIds = {"D"};
    expected.status = TableStatus::onDine;
    EXPECT_EQ(TableDB::getTable(t.id), expected);
}

TEST_F(TableStoreTest, RemoveOrderFromTable) {
    wait(TableDB::saveTable(tableWith("t1", TableStatus::available, {})));
    wait(TableDB::addOrderToTable("t1", "A"));
    wait(TableDB::addOrderToTable("t1", "B"));
    // The status stays onDine while "B" remains. It turns available only when the list empties.
    wait(TableDB::removeOrderFromTable("t1", "A"));
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList({"B"}));
    EXPECT_EQ(TableDB::getTable("t1")->status, TableStatus::onDine);
    wait(TableDB::removeOrderFromTable("t1", "B"));
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList());
    EXPECT_EQ(TableDB::getTable("t1")->status, TableStatus::available);

    // An id the table does not hold, on a reserved table without orders: saved as available.
    wait(TableDB::saveTable(tableWith("t2", TableStatus::reserved, {})));
    // The emptiness of the list decides the status, not whether anything was removed. A reserved
    // table with no orders becomes available even though "X" was never held.
    wait(TableDB::removeOrderFromTable("t2", "X"));
    EXPECT_EQ(TableDB::getTable("t2")->status, TableStatus::available);

    // An id it does not hold while others remain: the status stays.
    wait(TableDB::saveTable(tableWith("t3", TableStatus::reserved, {"A"})));
    wait(TableDB::removeOrderFromTable("t3", "X"));
    EXPECT_EQ(TableDB::getTable("t3"), tableWith("t3", TableStatus::reserved, {"A"}));

    // Every occurrence goes.
    wait(TableDB::saveTable(tableWith("t4", TableStatus::onDine, {"A", "B", "A"})));
    // Removal drops every copy of the id, so {"A", "B", "A"} becomes {"B"}.
    wait(TableDB::removeOrderFromTable("t4", "A"));
    EXPECT_EQ(TableDB::getTable("t4")->activeOrderIds, QStringList({"B"}));
    EXPECT_EQ(TableDB::getTable("t4")->status, TableStatus::onDine);

    wait(TableDB::removeOrderFromTable("absent", "A"));
    EXPECT_FALSE(DB::tables().containsKey("absent"));
}

TEST_F(TableStoreTest, WritesAreSeenBeforeTheyComplete) {
    wait(TableDB::saveTable(tableWith("t1", TableStatus::available, {})));
    // Both writes are started without waiting. The read below still sees "A" and "B", so each
    // write is visible as soon as it is issued, and the second add builds on the first. The reopen
    // then shows both also reached the box.
    QFuture<void> first = TableDB::addOrderToTable("t1", "A");
    QFuture<void> second = TableDB::addOrderToTable("t1", "B");
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList({"A", "B"}));
    wait(first);
    wait(second);
    reopenBoxes();
    EXPECT_EQ(TableDB::getTable("t1")->activeOrderIds, QStringList({"A", "B"}));
}

TEST_F(TableStoreTest, Sections) {
    EXPECT_TRUE(TableDB::getAllSections().valueOrThrow().empty());
    const Section a{.id = "1", .name = "Hall", .color = 0xFF000000};
    const Section b{.id = "2", .name = "Terrace", .color = 0xFF00FF00};
    const Section c{.id = "3", .name = "Bar", .color = 0xFF0000FF};
    wait(TableDB::saveSection(a));
    wait(TableDB::saveSection(b));
    wait(TableDB::saveSection(c));
    // Sections keep the order they were first saved in, and a new id goes at the end.
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), (std::vector<Section>{a, b, c})); // new ids are appended

    const Section renamed{.id = "2", .name = "Garden", .color = 0xFF112233};
    // Re-saving an existing id replaces the section at its old index (1 here) rather than moving
    // it to the end.
    wait(TableDB::saveSection(renamed));
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), (std::vector<Section>{a, renamed, c})); // kept in place

    // Stored as one list of section maps under "sections".
    const Value stored = DB::tables().get("sections");
    ASSERT_TRUE(stored.isList());
    EXPECT_EQ(stored.toList().at(1), Value(renamed.toMap()));

    // Deleting leaves the section's tables as they are.
    wait(TableDB::saveTable(tableWith("t1", TableStatus::available, {}, "2")));
    // Deleting a section leaves table t1, whose sectionId is "2", stored and still found by that
    // section id. An unknown section id changes nothing.
    wait(TableDB::deleteSection("2"));
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), (std::vector<Section>{a, c}));
    EXPECT_EQ(TableDB::getTablesBySection("2").valueOrThrow().size(), 1u);
    wait(TableDB::deleteSection("unknown"));
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), (std::vector<Section>{a, c}));
}

TEST_F(TableStoreTest, DeleteSectionRemovesEveryCopyAndSaveReplacesTheFirst) {
    const Section a{.id = "1", .name = "Hall", .color = 1};
    const Section b{.id = "2", .name = "Terrace", .color = 2};
    // The list is written by hand with "1" twice, at index 0 and 2. saveSection replaces only the
    // first match, which gives {a2, b, a}. deleteSection removes every match, which leaves {b}.
    wait(DB::tables().put("sections", Value::list({Value(a.toMap()), Value(b.toMap()), Value(a.toMap())})));
    const Section a2{.id = "1", .name = "Main hall", .color = 3};
    wait(TableDB::saveSection(a2));
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), (std::vector<Section>{a2, b, a}));
    wait(TableDB::deleteSection("1"));
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow(), std::vector<Section>{b});
}

TEST_F(TableStoreTest, StoredSectionWithoutColourIsOpaqueWhite) {
    // A stored section with only an id gets the default colour, the same as Section::fromMap on a
    // map without "color".
    wait(DB::tables().put("sections", Value::list({Value(with(Map(), "id", Value("1")))})));
    ASSERT_EQ(TableDB::getAllSections().valueOrThrow().size(), 1u);
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow().at(0).color, 4294967295);
}

TEST_F(TableStoreTest, UnreadableSectionsFailEverySectionOperation) {
    // Four unreadable shapes: a text instead of a list, a bare map, a list holding a number, and a
    // section whose colour is text.
    for (const Value &bad : {Value("sections"), Value(with(Map(), "id", Value("1"))), Value::list({Value(1)}),
                             Value::list({Value(with(Map(), "color", Value("white")))})}) {
        SCOPED_TRACE(bad.debugString().toStdString());
        wait(DB::tables().put("sections", bad));
        EXPECT_FALSE(TableDB::getAllSections().ok());
        // The RecordError comes out of wait, which covers both the call and its future.
        EXPECT_THROW(wait(TableDB::saveSection(fullSection())), RecordError);
        EXPECT_THROW(wait(TableDB::deleteSection("1")), RecordError);
        // The stored value is left as it was, so a failed save or delete does not overwrite a list
        // it could not read.
        EXPECT_EQ(DB::tables().get("sections"), bad); // nothing was written
    }
}

// ---- TableOrderDB ----------------------------------------------------------------------------------

TEST_F(TableStoreTest, OrdersSaveGetAndClose) {
    EXPECT_FALSE(TableOrderDB::getOrder("1741338400000"));
    wait(TableOrderDB::saveOrder(fullOrder()));
    EXPECT_EQ(TableOrderDB::getOrder(fullOrder().id), fullOrder());

    // Saving again updates.
    TableOrder updated = fullOrder();
    updated.notes = "updated";
    wait(TableOrderDB::saveOrder(updated));
    EXPECT_EQ(TableOrderDB::getOrder(fullOrder().id), updated);

    // Closing sets status to completed, stored as position 2, and keeps every other field of the
    // updated order.
    wait(TableOrderDB::closeOrder(fullOrder().id));
    TableOrder closed = updated;
    closed.status = TableOrderStatus::completed;
    EXPECT_EQ(TableOrderDB::getOrder(fullOrder().id), closed);
    EXPECT_EQ(DB::tableOrders().get(fullOrder().id).toMap().value("status"), Value(2));

    // Closing an unknown id does not create it, and deleting nothing leaves the box with the
    // single saved order.
    wait(TableOrderDB::closeOrder("absent"));
    EXPECT_FALSE(DB::tableOrders().containsKey("absent"));
    EXPECT_EQ(DB::tableOrders().length(), 1u); // orders are never deleted
}

TEST_F(TableStoreTest, AllOrdersInKeyOrder) {
    EXPECT_TRUE(TableOrderDB::getAllOrders().valueOrThrow().empty());
    // The orders are saved in the order 002, 000, 001 and read back sorted by key.
    for (const char *id : {"1741338400002", "1741338400000", "1741338400001"}) {
        TableOrder o = fullOrder();
        o.id = id;
        wait(TableOrderDB::saveOrder(o));
    }
    QStringList ids;
    for (const TableOrder &o : TableOrderDB::getAllOrders().valueOrThrow()) ids << o.id;
    EXPECT_EQ(ids, QStringList({"1741338400000", "1741338400001", "1741338400002"}));

    // One unreadable order fails the whole list.
    wait(DB::tableOrders().put("1741338400003", with(Map(), "orderType", Value(5))));
    EXPECT_FALSE(TableOrderDB::getAllOrders().ok());
    EXPECT_THROW(TableOrderDB::getOrder("1741338400003"), RecordError);
    wait(DB::tableOrders().put("1741338400003", Value("text")));
    EXPECT_FALSE(TableOrderDB::getAllOrders().ok());
}

TEST_F(TableStoreTest, StoredOrderWithoutOrderTypeIsDineIn) {
    Map m = fullOrder().toMap();
    // An order map without orderType decodes as dineIn, matching the empty-map default.
    m.remove(Value("orderType"));
    wait(DB::tableOrders().put("o", m));
    EXPECT_EQ(TableOrderDB::getOrder("o")->orderType, OrderType::dineIn);
}

TEST_F(TableStoreTest, WriteErrorsArriveThroughTheFuture) {
    wait(TableDB::saveTable(tableWith("t1", TableStatus::available, {})));
    // With the orders box closed, the save fails with the store's own KevraError rather than a
    // RecordError.
    wait(DB::tableOrders().close());
    EXPECT_THROW(wait(TableOrderDB::saveOrder(fullOrder())), kevra::KevraError);
}
