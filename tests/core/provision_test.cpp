/*
 * Exercises the store-provisioning tool by calling provision::run with command-line arguments and
 * a temporary documents folder, with its output and error streams captured in two strings.
 * Afterwards a test reopens every box from that folder, the way a fresh start of the application
 * would, and reads back what was stored. Before each run the fixture closes the boxes the test
 * opened so the tool can take the folder. Only the application-running test keeps them open on
 * purpose. The cases cover the demo store and its shop types, JSON input and its validation
 * messages, refusal before any byte changes, failures partway through a write, and printing
 * set-aside intents.
 */
#include <map>
#include <set>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include "configs/main_db.h"
#include "configs/shop_kind.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/app_user_db.h"
#include "db/category_db.h"
#include "db/dbs.h"
#include "db/kot_option_db.h"
#include "db/open_boxes.h"
#include "db/product_db.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "provision.h"

using namespace tillora;

namespace {

// Runs the tool against a temporary documents folder and reads the boxes back from disk afterwards.
class ProvisionTest : public ::testing::Test {
protected:
    // A failed check here stops the test before anything is written to an unknown path; the reset
    // gives each test a registry with no box left over from the one before.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        DB::resetForTesting();
    }
    // Closing comes first, then a few turns of the event loop let queued Qt work run before the
    // registry is reset and QTemporaryDir removes the folder.
    void TearDown() override {
        closeAll();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        DB::resetForTesting();
    }

    // Runs the tool; boxes this test opened are closed first unless it holds them on purpose.
    int provision(const QStringList &args, bool keepOpen = false) {
        // With keepOpen the boxes stay held, so the tool meets the folder as it would while the
        // application runs.
        if (!keepOpen) closeAll();
        // Clearing both strings means each check sees only this run's text, not text left over
        // from an earlier call in the same test.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        const int code = provision::run(args, dir.path(), o, e);
        // QTextStream buffers its writes, so without these flushes the strings could miss the
        // tool's last lines.
        o.flush();
        e.flush();
        return code;
    }

    // Writes the JSON to input.json in the same folder, truncating any earlier input, and passes
    // that path as the only argument; the file is not a .kevra file, so boxFiles never counts it.
    int provisionJson(const QByteArray &json) {
        QFile f(dir.filePath("input.json"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.close();
        return provision({f.fileName()});
    }

    // Awaits the close of every assigned slot so the files are released before the next run or
    // reopen opens them again.
    void closeAll() {
        for (const BoxSlot &s : boxSlots())
            if (s.variable->isAssigned()) kevra::await(s.variable->get().close());
        DB::resetForTesting();
    }

    // Gives the test the view a fresh start would have: nothing held over in memory, each box
    // opened again from its file through the engine.
    void reopen() {
        closeAll();
        engine.init(dir.path());
        kevra::await(openAllBoxes(engine));
    }

    QStringList boxFiles() const { return QDir(dir.path()).entryList({"*.kevra"}, QDir::Files); }

    QTemporaryDir dir;
    kevra::KevraImpl engine;
    QString out;
    QString err;
};

// Resolves a product's category id to a name by scanning all categories; an absent id or an id
// with no match both give "?", so a test can tell whether the reference resolves.
QString categoryName(const std::optional<QString> &id) {
    for (const Category &c : CategoryDB::getAllCategories().valueOrThrow())
        if (id && c.id == *id) return c.name;
    return "?";
}

} // namespace

// The default demo is a grocery store in AED with a 5% inclusive VAT, three staff and four
// categories, and it fills no box beyond those it needs.
TEST_F(ProvisionTest, DemoStoreReadsBackFromEveryBox) {
    ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();
    // The three demo PINs are printed so a person can sign in; the staff check below ties 1111,
    // 2222 and 3333 to manager, cashier and delivery person.
    EXPECT_TRUE(out.contains("1111") && out.contains("2222") && out.contains("3333"));
    reopen();
    EXPECT_EQ(boxFiles().size(), 15) << "the thirteen, the log of unfinished operations and the ones set aside";

    EXPECT_EQ(MainDB::shopType(), "grocery");
    EXPECT_TRUE(isRetail());
    EXPECT_EQ(MainDB::currency(), "AED");
    EXPECT_TRUE(MainDB::storeName().has_value());
    EXPECT_TRUE(MainDB::storeAddress().has_value());
    EXPECT_TRUE(MainDB::address2().has_value());
    EXPECT_TRUE(MainDB::storePhone().has_value());
    EXPECT_TRUE(MainDB::storeEmail().has_value());
    EXPECT_TRUE(TaxConfigs::taxEnabled());
    EXPECT_EQ(TaxConfigs::taxLabel(), "VAT");
    EXPECT_TRUE(TaxConfigs::hasTaxNumber());
    EXPECT_EQ(TaxConfigs::defaultTaxRate(), 5.0);
    // The rate is stored as a double, not as an integer, even though 5 is a whole number.
    EXPECT_TRUE(DB::main().get("branchTaxRate").isDouble());
    EXPECT_EQ(TaxConfigs::taxCalculationMethod(), "inclusive");
    EXPECT_EQ(MainDB::posNumber(), "00001");
    // As the assertions expect, the POS number is the license id padded to five digits: id 1 gives
    // "00001" here, and id 7 gives "00007" in the JSON test.
    EXPECT_EQ(DB::main().get("licenseId"), Value(int64_t(1)));
    const std::optional<QString> secret = MainDB::deviceSecret();
    ASSERT_TRUE(secret.has_value());
    EXPECT_GE(secret->size(), 32);
    // The tool makes up a device secret of at least 32 characters and never echoes it to either
    // stream.
    EXPECT_FALSE(out.contains(*secret));
    EXPECT_FALSE(err.contains(*secret));
    // Only the presence of each key is checked, not its value.
    for (const char *key : {"branchOpeningTime", "branchClosingTime", "branchTaxNumberLabel", "licenseShowPayMethod",
                            "licenseFooterText", "licenseShowBarcode", "showSecLangInReceipt", "systemSecondaryLanguage"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(DB::main().containsKey(key));
    }

    QStringList staff;
    for (const Value &v : DB::staffs().values()) {
        const Map m = v.toMap();
        staff << m.value("role").toString() + ":" + m.value("pin").toString();
        // Each staff value must sit under the key equal to its own id field, so a lookup by id
        // finds it.
        EXPECT_EQ(DB::staffs().get(m.value("id").toString()), v); // stored under its id
    }
    staff.sort();
    EXPECT_EQ(staff.join(","), "cashier:2222,delivery_person:3333,manager:1111");
    // Two of the three staff are POS users; the delivery person is counted only among delivery
    // persons.
    EXPECT_EQ(AppUserDB::getPosUsers().valueOrThrow().size(), 2u);
    EXPECT_EQ(AppUserDB::getDeliveryPersons().valueOrThrow().size(), 1u);
    // Making "demo-manager" the current user must give manager rights, which pins the demo
    // manager's id.
    kevra::await(MainDB::setCurrentUserId("demo-manager"));
    EXPECT_TRUE(isManager());

    EXPECT_EQ(CategoryDB::getAllCategories().valueOrThrow().size(), 4u);
    const std::vector<Product> products = ProductDB::getAllProducts().valueOrThrow();
    ASSERT_FALSE(products.empty());
    for (const Product &p : products) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_FALSE(p.barcode.isEmpty());
        EXPECT_NE(categoryName(p.category), "?");
        // The raw stored price is read here, not the Product field, to check it was written as a
        // double.
        EXPECT_TRUE(DB::products().get(p.id).toMap().value("price").isDouble());
        // Each demo barcode must find exactly its own product, so no two demo products share a
        // code.
        ASSERT_TRUE(ProductDB::findByBarcode(p.barcode).has_value());
        EXPECT_EQ(ProductDB::findByBarcode(p.barcode)->id, p.id);
    }

    // The tool writes nothing else.
    for (kevra::Box *box : {&DB::orders(), &DB::bills(), &DB::customers(), &DB::reports(), &DB::tables(),
                            &DB::tableOrders(), &DB::kotOptions(), &DB::vendors(), &DB::purchases()}) {
        SCOPED_TRACE(box->name().toStdString());
        EXPECT_EQ(box->length(), 0u);
    }
}

// The shop type is taken as a separate value or after "=", before or after --demo; an unknown type
// or a missing value is refused, and a null stored name means nothing is checked after that case.
TEST_F(ProvisionTest, DemoShopTypes) {
    struct Case {
        QStringList args;
        int code;
        const char *stored;
    };
    const Case cases[] = {
        {{"--demo", "--shop-type", "cafe"}, provision::ok, "cafe"},
        {{"--demo", "--shop-type=restaurant"}, provision::ok, "restaurant"},
        {{"--shop-type", "retail", "--demo"}, provision::ok, "retail"},
        {{"--demo", "--shop-type", "supermarket"}, provision::ok, "supermarket"},
        {{"--demo", "--shop-type", "bakery"}, provision::badInput, nullptr},
        {{"--demo", "--shop-type"}, provision::badInput, nullptr},
    };
    // The cases run one after another on the same folder, so each accepted run writes over the
    // store the previous case left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        ASSERT_EQ(provision(c.args), c.code) << err.toStdString();
        if (!c.stored) continue;
        reopen();
        EXPECT_EQ(MainDB::shopType(), c.stored);
    }
}

// The grocery demo adds no kitchen notes and leaves the KOT addon off; a café demo adds seven
// options, two of them groups, and turns the addon on.
TEST_F(ProvisionTest, OnlyAnEateryDemoGetsKitchenNotesAndOnlyOnce) {
    ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();
    reopen();
    EXPECT_TRUE(KotOptionDB::getAll().valueOrThrow().empty());
    EXPECT_FALSE(AddonsDB::isAddonActive(QString::fromLatin1(addon_ids::kot)));
    // Running the café demo twice must still leave seven options, so a second run does not add
    // them again.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(provision({"--demo", "--shop-type", "cafe"}), provision::ok) << err.toStdString();
        reopen();
        const std::vector<KotOption> options = KotOptionDB::getAll().valueOrThrow();
        ASSERT_EQ(options.size(), 7u) << "run " << run;
        int groups = 0;
        for (const KotOption &o : options) groups += o.isGroup();
        EXPECT_EQ(groups, 2);
        EXPECT_TRUE(AddonsDB::isAddonActive(QString::fromLatin1(addon_ids::kot)));
    }
}

// A second demo run must update records rather than add new ones: the same product ids in the same
// order, the same category count and still three staff.
TEST_F(ProvisionTest, RunningTheDemoAgainUpdatesInPlace) {
    ASSERT_EQ(provision({"--demo"}), provision::ok);
    reopen();
    const std::vector<Product> first = ProductDB::getAllProducts().valueOrThrow();
    const size_t categories = CategoryDB::getAllCategories().valueOrThrow().size();

    ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();
    reopen();
    const std::vector<Product> second = ProductDB::getAllProducts().valueOrThrow();
    ASSERT_EQ(second.size(), first.size());
    // The products are compared by position, so the order in which they are listed must also stay
    // the same.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].id, first[i].id);
    EXPECT_EQ(CategoryDB::getAllCategories().valueOrThrow().size(), categories);
    EXPECT_EQ(DB::staffs().length(), 3u);
}

// Profile keys use the stored key names, a product names its category by name, and staff without
// an id or role are still accepted.
TEST_F(ProvisionTest, JsonFileWritesProfileStaffAndCatalogue) {
    const QByteArray json = R"({
      "profile": {"branchName": "Corner Shop", "licenseId": 7, "branchTaxRate": 15, "branchEnableTax": false,
                  "licenseShopType": "restaurant", "licenseSecret": "s3cret-value", "branchLogo": "store logo.png"},
      "staff": [{"id": "u1", "username": "Amal", "pin": "0042", "role": "manager"},
                {"username": "Badr", "pin": "9"}],
      "categories": [{"name": "Drinks", "displayOrder": 2}],
      "products": [{"name": "Water", "barcode": "6290000000011", "price": 2, "category": "Drinks", "stock": 12},
                   {"name": "Bag", "price": 0.5, "tax": 0}]
    })";
    ASSERT_EQ(provisionJson(json), provision::ok) << err.toStdString();
    // The given license secret is not printed back.
    EXPECT_FALSE(out.contains("s3cret-value"));
    reopen();
    EXPECT_EQ(MainDB::storeName(), QString("Corner Shop"));
    // A logo name with a space is accepted as a plain file name.
    EXPECT_EQ(MainDB::storeLogo(), QString("store logo.png"));
    EXPECT_EQ(MainDB::posNumber(), "00007");
    EXPECT_EQ(DB::main().get("branchTaxRate"), Value(15.0)); // a whole JSON number is stored as a double
    EXPECT_EQ(DB::main().get("licenseId"), Value(int64_t(7)));
    EXPECT_FALSE(TaxConfigs::taxEnabled());
    EXPECT_TRUE(isEatery());
    EXPECT_FALSE(DB::main().containsKey("branchCurrency")); // keys not given are left alone

    // The PIN stays text, so its leading zeros survive.
    EXPECT_EQ(DB::staffs().get("u1").toMap().value("pin"), Value("0042"));
    // Badr has no id in the input yet is stored, so the tool gives one; with no role given he
    // becomes a cashier.
    ASSERT_EQ(DB::staffs().length(), 2u);
    for (const Value &v : DB::staffs().values()) {
        if (v.toMap().value("username") == Value("Badr")) {
            EXPECT_EQ(v.toMap().value("role"), Value("cashier"));
        }
    }

    const std::optional<Product> water = ProductDB::findByBarcode("6290000000011");
    ASSERT_TRUE(water.has_value());
    EXPECT_EQ(categoryName(water->category), "Drinks");
    EXPECT_EQ(water->price, 2.0);
    EXPECT_EQ(water->stock, 12);
    // Only one category exists, and its display order is taken from the input.
    EXPECT_EQ(CategoryDB::getAllCategories().valueOrThrow().at(0).displayOrder, 2);

    // A second file's staff list replaces the first; a product may name a stored category.
    ASSERT_EQ(provisionJson(R"({"staff": [{"id": "u9", "username": "Chadi", "pin": "1"}],
                                "products": [{"name": "Juice", "price": 4.5, "category": "Drinks"}]})"),
              provision::ok)
        << err.toStdString();
    reopen();
    // The demo-free store now has only the new staff member; Amal and Badr were removed.
    EXPECT_EQ(DB::staffs().length(), 1u);
    EXPECT_TRUE(DB::staffs().containsKey("u9"));
    // The second file has no profile, so the stored name stays.
    EXPECT_EQ(MainDB::storeName(), QString("Corner Shop"));
    // Water, Bag and Juice: products are added to the catalogue, not replaced as staff are.
    EXPECT_EQ(ProductDB::getAllProducts().valueOrThrow().size(), 3u);
}

// Each message names the field by its path, with list positions in brackets, and says what was
// expected and what was found.
TEST_F(ProvisionTest, BadInputNamesTheField) {
    struct Case {
        const char *json;
        const char *message;
    };
    const Case cases[] = {
        {R"({"profile": )", "malformed JSON"},
        {R"([1, 2])", "must be a JSON object"},
        {R"({"profiles": {}})", "profiles: unknown field"},
        {R"({"profile": []})", "profile: expected an object, found a list"},
        {R"({"profile": {"branchName": 3}})", "profile.branchName: expected a text, found a number"},
        {R"({"profile": {"branchNmae": "x"}})", "profile.branchNmae: unknown field"},
        {R"({"profile": {"invoiceCurrentNumber": 5}})", "profile.invoiceCurrentNumber: unknown field"},
        {R"({"profile": {"licenseId": "1"}})", "profile.licenseId: expected a number, found a text"},
        {R"({"profile": {"licenseId": 1.5}})", "profile.licenseId: expected a whole number"},
        {R"({"profile": {"branchTaxRate": "5"}})", "profile.branchTaxRate: expected a number"},
        {R"({"profile": {"branchEnableTax": "yes"}})", "profile.branchEnableTax: expected true or false"},
        {R"({"profile": {"branchOpeningTime": "9am"}})", "profile.branchOpeningTime"},
        {R"({"profile": {"branchTaxMethod": "added"}})", "profile.branchTaxMethod"},
        {R"({"profile": {"licenseShopType": "bakery"}})", "profile.licenseShopType"},
        {R"({"profile": {"licenseSecret": "abc\r\nx-extra: 1"}})", "profile.licenseSecret: may not hold a control character"},
        {R"({"profile": {"licenseSecret": "abc\u0000"}})", "profile.licenseSecret: may not hold a control character"},
        {R"({"profile": {"branchLogo": "../x.png"}})", "profile.branchLogo: must be a plain file name"},
        {R"({"profile": {"branchLogo": "a/b.png"}})", "profile.branchLogo: must be a plain file name"},
        {R"({"profile": {"branchLogo": "a\\b.png"}})", "profile.branchLogo: must be a plain file name"},
        {R"({"profile": {"branchLogo": "."}})", "profile.branchLogo: must be a plain file name"},
        {R"({"profile": {"branchLogo": "logo\u0000.png"}})", "profile.branchLogo: must be a plain file name"},
        {R"({"profile": {"branchLogo": "logo\n.png"}})", "profile.branchLogo: must be a plain file name"},
        {R"({"profile": {"branchLogo": "logo\u001b.png"}})", "profile.branchLogo: must be a plain file name"},
        // What the tool echoes of the input is escaped: a line break in a name cannot start a line.
        {R"({"profile": {"bad\nname": 1}})", "profile.bad\\nname: unknown field"},
        {R"({"staff": {}})", "staff: expected a list, found an object"},
        {R"({"staff": ["Amal"]})", "staff[0]: expected an object, found a text"},
        {R"({"staff": [{"username": "A"}]})", "staff[0].pin: required"},
        {R"({"staff": [{"username": "A", "pin": 1234}]})", "staff[0].pin: expected a text, found a number"},
        {R"({"staff": [{"username": "A", "pin": "12a"}]})", "staff[0].pin: expected a text of digits"},
        {R"({"staff": [{"username": "A", "pin": ""}]})", "staff[0].pin"},
        {R"({"staff": [{"username": "A", "pin": "1", "role": "boss"}]})", "staff[0].role"},
        {R"({"staff": [{"id": "x", "username": "A", "pin": "1"}, {"id": "x", "username": "B", "pin": "2"}]})",
         "staff[1].id"},
        {R"({"categories": [{"name": "A"}, {"name": "A"}]})", "categories[1].name"},
        {R"({"products": [{"name": "A"}]})", "products[0].price: required"},
        {R"({"products": [{"name": "A", "price": "1"}]})", "products[0].price: expected a number"},
        {R"({"products": [{"name": "A", "price": 1, "stock": 2.5}]})", "products[0].stock: expected a whole number"},
        {R"({"products": [{"name": "A", "price": 1, "tax": "5"}]})", "products[0].tax"},
        {R"({"products": [{"name": "A", "price": 1, "colour": "red"}]})", "products[0].colour: unknown field"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // No case opens a box, so nothing carries from one case to the next in the shared folder.
        EXPECT_EQ(provisionJson(c.json), provision::badInput);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
    EXPECT_TRUE(boxFiles().isEmpty()); // refused before any box was opened
}

// The category name is only checked against the stored categories, yet the profile given in the
// same file must not be written either: the whole input is refused.
TEST_F(ProvisionTest, UnknownCategoryWritesNothing) {
    EXPECT_EQ(provisionJson(R"({"profile": {"branchName": "X"},
                                "products": [{"name": "A", "price": 1}, {"name": "B", "price": 1, "category": "Nope"}]})"),
              provision::badInput);
    EXPECT_TRUE(err.contains("products[1].category: no category named \"Nope\"")) << err.toStdString();
    reopen();
    // After reopening, branchName is still absent and the products box is empty.
    EXPECT_FALSE(DB::main().containsKey("branchName"));
    EXPECT_EQ(DB::products().length(), 0u);
}

// No arguments, a file together with --demo or --shop-type, an unknown option, two files and a
// missing file are each refused with some text on the error stream.
TEST_F(ProvisionTest, Arguments) {
    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {{}, provision::badInput},
        {{"--demo", "store.json"}, provision::badInput},
        {{"--shop-type", "cafe", "store.json"}, provision::badInput},
        {{"--verbose"}, provision::badInput},
        {{"a.json", "b.json"}, provision::badInput},
        {{"missing.json"}, provision::badInput},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        EXPECT_EQ(provision(c.args), c.code);
        EXPECT_FALSE(err.isEmpty());
    }
    // Help succeeds and lists the demo PINs, and neither help nor the refused runs create a box
    // file.
    EXPECT_EQ(provision({"--help"}), provision::ok);
    EXPECT_TRUE(out.contains("--demo") && out.contains("1111") && out.contains("2222") && out.contains("3333"));
    EXPECT_TRUE(boxFiles().isEmpty());
}

// A person reads the set-aside operations without Tillora: each is printed whole, and nothing is
// finished or written.
TEST_F(ProvisionTest, SetAsidePrintsTheIntentsTheLogSetAsideAndWritesNothing) {
    // In an empty folder the tool reports that nothing was set aside.
    EXPECT_EQ(provision({"--set-aside"}), provision::ok);
    EXPECT_TRUE(out.contains("No unfinished operation was set aside")) << out.toStdString();

    reopen();
    kevra::Map intent;
    // An intent whose writes field is text rather than a list is stored under key 5; the next
    // start moves it to the set-aside box.
    intent.append(kevra::Value("operation"), kevra::Value("store sale"));
    intent.append(kevra::Value("writes"), kevra::Value("not a list"));
    kevra::await(DB::intents().put(5, kevra::Value(intent)));
    reopen(); // the start that sets it aside
    EXPECT_EQ(DB::setAsideIntents().length(), 1u);
    // The set-aside file's bytes are taken before the tool runs, or empty if it cannot be opened,
    // to prove the tool leaves it as it was.
    const QByteArray before = [&] {
        QFile f(dir.filePath("bintentssetaside.kevra"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(provision({"--set-aside"}), provision::ok) << err.toStdString();
    // Each set-aside intent is printed with its key and every field in a JSON-like form.
    EXPECT_TRUE(out.contains("(intent 5)")) << out.toStdString();
    EXPECT_TRUE(out.contains(R"("operation": "store sale")")) << out.toStdString();
    EXPECT_TRUE(out.contains(R"("writes": "not a list")")) << out.toStdString();
    QFile after(dir.filePath("bintentssetaside.kevra"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(ProvisionTest, RefusesWhileTheApplicationHoldsTheBoxes) {
    // The boxes are left open, as the running application would hold them, and a name is stored
    // through them.
    reopen(); // the application, holding every box
    kevra::await(DB::main().put("branchName", Value("Live Shop")));
    // Two attempts show that a refusal does not remove the lock, so a second attempt is refused
    // the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(provision({"--demo"}, /*keepOpen=*/true), provision::appRunning);
        EXPECT_TRUE(err.contains("Tillora is running: close it first.")) << err.toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath("bmain.lock")));
    }
    // The running application's store name survives both attempts.
    EXPECT_EQ(MainDB::storeName(), QString("Live Shop"));
}

TEST_F(ProvisionTest, DemoIfEmptyLeavesAProvisionedStoreAlone) {
    // A fresh folder gets the demo store.
    ASSERT_EQ(provision({"--demo-if-empty", "--shop-type", "cafe"}), provision::ok) << err.toStdString();
    reopen();
    EXPECT_EQ(MainDB::shopType(), "cafe");
    EXPECT_EQ(DB::staffs().length(), 3u);

    // A store with a profile keeps it, its staff included.
    kevra::await(DB::main().put("branchName", Value("Corner Shop")));
    // These writes go through the still-open boxes; the next run closes them first, since keepOpen
    // is false.
    kevra::await(DB::staffs().clear());
    // A stored profile is enough to count as provisioned, even with no staff at all, so the demo
    // is not written.
    ASSERT_EQ(provision({"--demo-if-empty"}), provision::ok) << err.toStdString();
    EXPECT_TRUE(out.contains("nothing written")) << out.toStdString();
    reopen();
    EXPECT_EQ(MainDB::storeName(), QString("Corner Shop"));
    // The shop type stays the one the first run wrote, since this run wrote nothing.
    EXPECT_EQ(MainDB::shopType(), "cafe");
    EXPECT_EQ(DB::staffs().length(), 0u);
}

namespace {

// Every box file's bytes, by name.
std::map<QString, QByteArray> boxBytes(const QString &folder) {
    std::map<QString, QByteArray> bytes;
    for (const QString &name : QDir(folder).entryList({"*.kevra"}, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        bytes[name] = f.readAll();
    }
    return bytes;
}

// True only when a POS user has both this id and this PIN, which is what a sign-in needs.
bool canSignIn(const QString &id, const QString &pin) {
    for (const AppUser &u : AppUserDB::getPosUsers().valueOrThrow())
        if (u.id == id && u.pin == pin) return true;
    return false;
}

} // namespace

// An id is a box key and may take at most 255 UTF-8 bytes; both 256 ASCII letters and 128 two-byte
// characters are refused before any file changes.
TEST_F(ProvisionTest, AnIdTooLongForAKeyIsRefusedBeforeAnyBoxChanges) {
    ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();
    const std::map<QString, QByteArray> before = boxBytes(dir.path());
    ASSERT_FALSE(before.empty());

    const QString ascii256(256, 'a');
    const QString twoByte128(128, QChar(0xE9)); // 128 characters, 256 UTF-8 bytes
    struct Case {
        QString json;
        const char *field;
    };
    // %1 becomes the ASCII id and %2 the two-byte one, so each limit is tested in both widths; the
    // first case also carries a profile, which must not be written either.
    const Case cases[] = {
        {R"({"profile": {"branchName": "X"}, "staff": [{"id": "%1", "username": "A", "pin": "1"}]})", "staff[0].id"},
        {R"({"staff": [{"username": "B", "pin": "2"}, {"id": "%2", "username": "A", "pin": "1"}]})", "staff[1].id"},
        {R"({"categories": [{"id": "%1", "name": "Drinks"}]})", "categories[0].id"},
        {R"({"products": [{"id": "%2", "name": "Water", "price": 1}]})", "products[0].id"},
    };
    for (const Case &c : cases) {
        const QString json = QString(c.json).replace("%1", ascii256).replace("%2", twoByte128);
        SCOPED_TRACE(c.field);
        EXPECT_EQ(provisionJson(json.toUtf8()), provision::badInput);
        EXPECT_TRUE(err.contains(QString(c.field) + ": at most 255 UTF-8 bytes (found 256)")) << err.toStdString();
        // Each case compares every box file with the snapshot taken after the demo.
        EXPECT_EQ(boxBytes(dir.path()), before);
    }

    // The longest key the store takes goes through.
    const QString longest(255, 'k');
    // QString::arg fills both %1 markers, so a staff member and a product each get the 255-byte
    // key, in different boxes.
    ASSERT_EQ(provisionJson(QString(R"({"staff": [{"id": "%1", "username": "A", "pin": "7"}],
                                        "products": [{"id": "%1", "name": "Water", "price": 1}]})")
                                .arg(longest)
                                .toUtf8()),
              provision::ok)
        << err.toStdString();
    reopen();
    EXPECT_TRUE(canSignIn(longest, "7"));
    EXPECT_TRUE(DB::products().containsKey(longest));
}

// A probe called before each write throws at one chosen write; the tool reports what it wrote in
// full, what it wrote only in part, and the old staff must still be able to sign in.
TEST_F(ProvisionTest, AWriteFailingMidwayLeavesThePreviousStaffAbleToSignIn) {
    const QByteArray json = R"({
      "profile": {"branchName": "Corner Shop"},
      "staff": [{"id": "u1", "username": "Amal", "pin": "4821"}, {"id": "u2", "username": "Badr", "pin": "1357"}],
      "products": [{"name": "Water", "barcode": "6290000000011", "price": 2},
                   {"name": "Juice", "barcode": "6290000000028", "price": 4}]
    })";
    struct Case {
        const char *part;
        int failingWrite; // of that part, counted from 1
        const char *written;
        bool profileWritten;
    };
    // The parts are written in this order: products, staff, store profile, then removal of old
    // staff. Each case's "written" text lists the parts finished before the failing one.
    const Case cases[] = {
        {"products", 2, "written: nothing", false},
        {"staff", 1, "written: products", false},
        {"staff", 2, "written: products", false},
        {"store profile", 1, "written: products, staff", false},
        {"removal of staff not in the list", 1, "written: products, staff, store profile", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.part) + " #" + std::to_string(c.failingWrite));
        // Each case starts from the demo store in a clean folder.
        ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();

        QFile f(dir.filePath("input.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.close();
        int seen = 0;
        // The counter grows only for calls naming this case's part; the throw comes at that part's
        // failingWrite-th write.
        const provision::WriteProbe failAt = [&](const QString &part) {
            if (part == QLatin1String(c.part) && ++seen == c.failingWrite) throw std::runtime_error("disk full");
        };
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        // run is called directly because the helper passes no probe.
        EXPECT_EQ(provision::run({f.fileName()}, dir.path(), o, e, failAt), provision::failed);
        e.flush();
        EXPECT_TRUE(err.contains("Writing failed: disk full")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.written)) << err.toStdString();
        EXPECT_TRUE(err.contains(QString("written in part, up to the failure: ") + c.part)) << err.toStdString();
        EXPECT_TRUE(err.contains("the staff stored before can still sign in")) << err.toStdString();

        reopen();
        EXPECT_TRUE(canSignIn("demo-manager", provision::demoManagerPin));
        EXPECT_TRUE(canSignIn("demo-cashier", "2222"));
        EXPECT_EQ(MainDB::storeName() == QString("Corner Shop"), c.profileWritten);
        // The folder is closed, emptied and made again at the same path, so the next case's demo
        // starts fresh.
        closeAll();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

// A demo of another kind removes the earlier demo's products and categories but keeps a product
// the shop added itself.
TEST_F(ProvisionTest, DemoOfAnotherKindReplacesTheDemoCatalogue) {
    ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();
    // A product the shop added itself, in a demo category.
    ASSERT_EQ(provisionJson(R"({"products": [{"name": "Own Honey", "barcode": "6290000000035", "price": 12,
                                               "category": "Dairy"}]})"),
              provision::ok)
        << err.toStdString();

    const auto names = [] {
        std::set<QString> n;
        for (const Product &p : ProductDB::getAllProducts().valueOrThrow()) n.insert(p.name);
        return n;
    };
    const auto categoryNames = [] {
        std::set<QString> n;
        for (const Category &c : CategoryDB::getAllCategories().valueOrThrow()) n.insert(c.name);
        return n;
    };

    // The grocery demo has eight products: two are written over by café products with the same
    // codes and six are removed. Beverages, Dairy and Snacks go, while Bakery is shared by name
    // and stays.
    ASSERT_EQ(provision({"--demo", "--shop-type", "cafe"}), provision::ok) << err.toStdString();
    // Two grocery products share their codes with café ones and are written over; the other six go.
    EXPECT_TRUE(out.contains("removed from the earlier demo catalogue: 6 products, 3 categories")) << out.toStdString();
    reopen();
    // The eight café products plus the shop's own honey give nine names.
    EXPECT_EQ(names(), (std::set<QString>{"Espresso", "Cappuccino", "Karak Tea", "Fresh Orange Juice",
                                          "Mineral Water 500ml", "Cola Can 330ml", "Croissant", "Cheese Sandwich",
                                          "Own Honey"}));
    EXPECT_EQ(categoryNames(), (std::set<QString>{"Hot Drinks", "Cold Drinks", "Bakery"}));
    const std::optional<Product> honey = ProductDB::findByBarcode("6290000000035");
    ASSERT_TRUE(honey.has_value());
    EXPECT_TRUE(!honey->category || honey->category->isEmpty()); // its category went with the grocery demo

    // Going back to grocery gives its eight products plus the honey, and the café products are
    // gone.
    ASSERT_EQ(provision({"--demo", "--shop-type", "grocery"}), provision::ok) << err.toStdString();
    reopen();
    EXPECT_EQ(names().size(), 9u);
    EXPECT_TRUE(names().count("White Bread") && names().count("Own Honey") && !names().count("Espresso"));
    EXPECT_EQ(categoryNames(), (std::set<QString>{"Beverages", "Dairy", "Bakery", "Snacks"}));
}

// Every text ends up in a spreadsheet cell of the export, which holds at most 32,767 characters.
TEST_F(ProvisionTest, ATextLongerThanACellHoldsIsRefusedBeforeAnyBoxChanges) {
    // A text of 32,768 characters is refused with its length in the message, and no file changes;
    // 32,767 is accepted.
    ASSERT_EQ(provision({"--demo"}), provision::ok) << err.toStdString();
    const std::map<QString, QByteArray> before = boxBytes(dir.path());
    const QString tooLong(32768, 'x');
    const struct {
        const char *json;
        const char *field;
    } cases[] = {
        {R"({"products": [{"id": "p1", "name": "%1", "price": 1}]})", "products[0].name"},
        {R"({"categories": [{"id": "c1", "name": "Drinks", "description": "%1"}]})", "categories[0].description"},
        {R"({"profile": {"branchName": "%1"}})", "profile.branchName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(provisionJson(QString::fromUtf8(c.json).replace("%1", tooLong).toUtf8()), provision::badInput);
        EXPECT_TRUE(err.contains(QString(c.field) + ": has 32768 characters; a text holds at most 32767")) << err.toStdString();
        EXPECT_EQ(boxBytes(dir.path()), before);
    }
    const QString fits(32767, 'x');
    // The failure output is cut to 200 characters, since the input holds a name of 32,767
    // characters.
    EXPECT_EQ(provisionJson(QString(R"({"products": [{"id": "p1", "name": "%1", "price": 1}]})").arg(fits).toUtf8()),
              provision::ok)
        << err.toStdString().substr(0, 200);
}
