/*
 * Checks KOT options both as records and as stored data. A KotOption turns into a map of id,
 * label, price and parentId and back. KotOptionDB keeps every option as one list value under
 * kListKey in the kotOptions box, so each change reads the whole list, edits it and writes it
 * back. option() builds records and labels() lists labels in order, so the tests can check
 * duplicate ids, groups with children and unreadable elements.
 */
#include "core_test_support.h"
#include "db/kot_option_db.h"
#include "models/kot_option.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// A null parent leaves parentId unset, which is how a group is built.
KotOption option(const char *id, const char *label, double price, const char *parent = nullptr) {
    KotOption o;
    o.id = id;
    o.label = label;
    o.price = price;
    if (parent) o.parentId = QString(parent);
    return o;
}

QStringList labels(const std::vector<KotOption> &options) {
    QStringList out;
    for (const KotOption &o : options) out << o.label;
    return out;
}

} // namespace

TEST(KotOptionRecord, RoundTripAndDefaults) {
    const KotOption extra = option("7f2c1c1e-3d6b-4c43-9b1e-8a4d2f0e9c11", "Extra cheese", 2.0, "group-1");
    const Map stored = extra.toMap();
    QStringList keys;
    for (const auto &[k, v] : stored) keys << k.toString();
    // Keys come out in this fixed order, and price is stored as a double even for a whole number.
    EXPECT_EQ(keys, QStringList({"id", "label", "price", "parentId"}));
    EXPECT_TRUE(stored.value("price").isDouble());
    EXPECT_EQ(KotOption::fromMap(stored), extra);

    const KotOption group = option("group-1", "Toppings", 0.0);
    // A group still writes the parentId key with a null value, and reads back equal.
    EXPECT_TRUE(group.toMap().contains("parentId"));
    EXPECT_TRUE(group.toMap().value("parentId").isNull());
    EXPECT_EQ(KotOption::fromMap(group.toMap()), group);

    // Missing keys read as empty strings and a price of 0; an integer price reads as a double.
    EXPECT_EQ(KotOption::fromMap(Map()), option("", "", 0.0));
    EXPECT_EQ(KotOption::fromMap(Map{{Value("price"), Value(int64_t(3))}}).price, 3.0);
}

using KotOptionDBTest = CoreTest;

TEST_F(KotOptionDBTest, EmptyOrForeignValueReadsAsNoOptions) {
    EXPECT_TRUE(KotOptionDB::getAll().valueOrThrow().empty());
    // A value that is no list of options reads as no options, not as a failure.
    wait(DB::kotOptions().put(KotOptionDB::kListKey, Value("junk")));
    EXPECT_TRUE(KotOptionDB::getAll().valueOrThrow().empty());
}

TEST_F(KotOptionDBTest, SaveAppendsWholeList) {
    const KotOption a = option("a", "No onions", 0.0);
    wait(KotOptionDB::save(a));
    EXPECT_EQ(DB::kotOptions().get(KotOptionDB::kListKey), Value::list({Value(a.toMap())}));
    // Saving the same option again appends a second copy; the list stays under one key.
    wait(KotOptionDB::save(a));
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow(), std::vector<KotOption>({a, a}));
    EXPECT_EQ(DB::kotOptions().keys().size(), 1u);
}

TEST_F(KotOptionDBTest, UpdateReplacesFirstMatchOnly) {
    // Two entries share id "a"; update changes only the first, so "Spicy 2" keeps its label and
    // price.
    wait(KotOptionDB::saveAll({option("a", "Spicy", 0.0), option("b", "Mild", 0.0), option("a", "Spicy 2", 0.0)}));
    wait(KotOptionDB::update(option("a", "Extra spicy", 1.0)));
    EXPECT_EQ(labels(KotOptionDB::getAll().valueOrThrow()), QStringList({"Extra spicy", "Mild", "Spicy 2"}));
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow()[0].price, 1.0);

    const Value before = DB::kotOptions().get(KotOptionDB::kListKey);
    // With no matching id the stored list is left exactly as it was.
    wait(KotOptionDB::update(option("zzz", "Nobody", 9.0)));
    EXPECT_EQ(DB::kotOptions().get(KotOptionDB::kListKey), before);
}

TEST_F(KotOptionDBTest, DeletingGroupLeavesItsChildren) {
    wait(KotOptionDB::saveAll(
        {option("g", "Sauces", 0.0), option("c1", "Garlic", 0.5, "g"), option("g", "Sauces copy", 0.0)}));
    // remove takes every entry with the id, both "g" copies here, but keeps "c1", whose parentId
    // still names "g".
    wait(KotOptionDB::remove("g"));
    const std::vector<KotOption> left = KotOptionDB::getAll().valueOrThrow();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].parentId, QString("g"));

    wait(KotOptionDB::remove("absent"));
    EXPECT_EQ(KotOptionDB::getAll().valueOrThrow().size(), 1u);
}

TEST_F(KotOptionDBTest, RemovingWithChildrenTakesTheOptionsUnderItInOneWrite) {
    const std::vector<KotOption> stored = {option("g1", "Sauces", 0.0),      option("c1", "Garlic", 0.5, "g1"),
                                           option("g2", "Sugar", 0.0),       option("c2", "Less", 0.0, "g2"),
                                           option("c3", "Chilli", 0.5, "g1"), option("g1", "Sauces copy", 0.0)};
    const struct {
        const char *id;
        QStringList left;
    } cases[] = {
        {"g1", {"Sugar", "Less"}},
        {"c2", {"Sauces", "Garlic", "Sugar", "Chilli", "Sauces copy"}},
        {"absent", {"Sauces", "Garlic", "Sugar", "Less", "Chilli", "Sauces copy"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Each case starts from the same stored list; settle is called before watching so that
        // only the removal's events are counted.
        wait(KotOptionDB::saveAll(stored));
        settle();
        int writes = 0;
        const auto subscription = DB::kotOptions().watch([&](const kevra::BoxEvent &) { ++writes; });
        wait(KotOptionDB::removeWithChildren(c.id));
        settle();
        // For "g1" both group copies and their children "c1" and "c3" go, leaving "Sugar" and
        // "Less"; a child id removes only itself.
        EXPECT_EQ(labels(KotOptionDB::getAll().valueOrThrow()), c.left);
        // Exactly one write in each case, also for "absent", where nothing matches.
        EXPECT_EQ(writes, 1);
    }
}

TEST_F(KotOptionDBTest, UnreadableElementFailsReadsAndChanges) {
    const Value stored = Value::list({Value(option("a", "Fine", 0.0).toMap()), Value("not an option")});
    wait(DB::kotOptions().put(KotOptionDB::kListKey, stored));
    // One element that is no option makes the whole read fail, and each change throws RecordError
    // and leaves the stored value as it was.
    EXPECT_FALSE(KotOptionDB::getAll().ok());
    EXPECT_THROW(wait(KotOptionDB::save(option("b", "New", 0.0))), RecordError);
    EXPECT_THROW(wait(KotOptionDB::remove("a")), RecordError);
    EXPECT_THROW(wait(KotOptionDB::removeWithChildren("a")), RecordError);
    EXPECT_EQ(DB::kotOptions().get(KotOptionDB::kListKey), stored);
}
