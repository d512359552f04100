/*
 * Checks the settings readers against what is stored in the main box. Each test writes raw values
 * with DB::main().put, waits for the write, then calls a reader and compares the result. The first
 * test writes nothing, so it pins each reader's fallback when its key is absent. Other tests check
 * that wrong value kinds throw a ReadFailure of kind damaged, and that a closed box throws one of
 * kind missing. The last tests cover the box registry and the order in which boxes are named.
 */
#include "configs/main_db.h"
#include "core_test_support.h"
#include "utils/read_error.h"

using namespace tillora;
using namespace tillora::test;

using SettingsTest = CoreTest;

// Absence is reported two ways here. MainDB::storeName gives an empty optional, while
// StoreConfigs::storeName gives an empty text for the same missing key.
TEST_F(SettingsTest, EmptyMainBoxGivesDefaults) {
    EXPECT_EQ(MainDB::shopType(), "grocery");
    EXPECT_EQ(MainDB::currency(), "AED");
    EXPECT_EQ(MainDB::storeOpeningTime(), "09:00");
    EXPECT_EQ(MainDB::storeClosingTime(), "21:00");
    EXPECT_EQ(TaxConfigs::taxLabel(), "VAT");
    EXPECT_EQ(TaxConfigs::taxNumberLabel(), "TRN");
    EXPECT_EQ(TaxConfigs::defaultTaxRate(), 5.0);
    EXPECT_EQ(TaxConfigs::taxCalculationMethod(), "inclusive");
    EXPECT_FALSE(TaxConfigs::taxEnabled());
    EXPECT_FALSE(TaxConfigs::hasTaxNumber());
    EXPECT_EQ(MainDB::posNumber(), "00000");
    EXPECT_FALSE(MainDB::storeName().has_value());
    EXPECT_EQ(StoreConfigs::storeName(), "");
    EXPECT_EQ(MainDB::systemSecondaryLanguage(), "ar");
    EXPECT_FALSE(MainDB::showSecondaryLangInReceipt());
    EXPECT_FALSE(InvoiceConfigs::showPaymentMethod());
    EXPECT_FALSE(InvoiceConfigs::invoiceFooterText().has_value());
    EXPECT_FALSE(MainDB::currentUserId().has_value());
}

// Each reader is wrapped in a lambda that returns QString, so readers with different return types
// share one table. Numbers and bools are turned into text with QString::number, so true compares
// as "1" and 7.5 as "7.5".
TEST_F(SettingsTest, StoredValues) {
    struct Case {
        const char *key;
        Value stored;
        std::function<QString()> read;
        QString expected;
    };
    // Worked cases. A licenseId of 42 reads as "00042", padded to five digits, while 123456 stays
    // whole because the padding does not cut longer numbers. An empty tax number counts as having
    // none. A stored null reads the same as an absent key.
    const Case cases[] = {
        {"branchTaxRate", Value(15), [] { return QString::number(TaxConfigs::defaultTaxRate()); }, "15"},
        {"branchTaxRate", Value("15"), [] { return QString::number(TaxConfigs::defaultTaxRate()); }, "15"},
        {"branchTaxRate", Value(7.5), [] { return QString::number(TaxConfigs::defaultTaxRate()); }, "7.5"},
        {"licenseId", Value(42), [] { return MainDB::posNumber(); }, "00042"},
        {"licenseId", Value(123456), [] { return MainDB::posNumber(); }, "123456"},
        {"branchTaxNumber", Value(""), [] { return QString::number(TaxConfigs::hasTaxNumber()); }, "0"},
        {"branchTaxNumber", Value("100"), [] { return QString::number(TaxConfigs::hasTaxNumber()); }, "1"},
        {"systemSecondaryLanguage", Value(), [] { return MainDB::systemSecondaryLanguage(); }, "ar"},
        {"licenseShowPayMethod", Value(), [] { return QString::number(InvoiceConfigs::showPaymentMethod()); }, "0"},
        {"branchName", Value("Corner Shop"), [] { return MainDB::storeName().value_or("none"); }, "Corner Shop"},
    };
    // The cases share one box and nothing is deleted between them. This works because each case
    // puts its own key just before reading it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        wait(DB::main().put(c.key, c.stored));
        EXPECT_EQ(c.read(), c.expected);
    }
}

// Every reader fails in the one way reads fail: a ReadFailure that says the setting is damaged.
TEST_F(SettingsTest, WrongKindsFailAsDamagedSettings) {
    // The reader returns nothing, because only whether it throws matters here.
    struct Case {
        const char *key;
        Value stored;
        std::function<void()> read;
    };
    // The text "42" is rejected for licenseId, while the text "15" was accepted for branchTaxRate
    // above. Accepting numeric text therefore depends on the reader, not on the value.
    const Case cases[] = {
        {"licenseId", Value("42"), [] { MainDB::posNumber(); }},
        {"branchName", Value(3), [] { MainDB::storeName(); }},
        {"branchName", Value(3), [] { StoreConfigs::storeName(); }},
        {"branchTaxRate", Value("five"), [] { TaxConfigs::defaultTaxRate(); }},
        {"branchTaxRate", Value(true), [] { TaxConfigs::defaultTaxRate(); }},
        {"branchEnableTax", Value("yes"), [] { TaxConfigs::taxEnabled(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.debugString().toStdString());
        wait(DB::main().put(c.key, c.stored));
        try {
            c.read();
            // ADD_FAILURE is non-fatal, so a reader that wrongly succeeds still lets the remaining
            // cases run.
            ADD_FAILURE() << "read";
        } catch (const ReadFailure &e) {
            EXPECT_EQ(e.error().kind, ReadErrorKind::damaged) << e.what();
        }
        // Removing the key keeps the wrong-kind value from staying in the box for the cases that
        // follow.
        wait(DB::main().deleteKey(c.key));
    }
}

// A closed box makes a read fail as missing rather than damaged. The reason carries the store's
// own error text unchanged.
TEST_F(SettingsTest, AClosedMainBoxFailsAsMissing) {
    wait(DB::main().close());
    try {
        MainDB::currency();
        ADD_FAILURE() << "read";
    } catch (const ReadFailure &e) {
        EXPECT_EQ(e.error().kind, ReadErrorKind::missing);
        EXPECT_EQ(e.error().reason, "KevraError: Box has already been closed.");
    }
}

// The user id is stored under the key "licenseStaffs". It is checked both through the reader and
// with a raw get on the box.
TEST_F(SettingsTest, CurrentUserIsWrittenAndReadBack) {
    wait(MainDB::setCurrentUserId("staff-1"));
    EXPECT_EQ(MainDB::currentUserId(), QString("staff-1"));
    EXPECT_EQ(DB::main().get("licenseStaffs"), Value("staff-1"));
}

// This is a plain TEST with no fixture. After resetForTesting clears the registry, DB::main()
// throws a std::logic_error carrying that exact message.
TEST(Registry, UnassignedBoxFailsLoudly) {
    DB::resetForTesting();
    try {
        DB::main();
        FAIL();
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "LateInitializationError: Field 'mainBox' has not been initialized.");
    }
}

TEST_F(SettingsTest, BoxesOpenInOrderWithTheirNames) {
    const char *names[] = {"bmain", "bproducts", "borders", "bcategories", "bbills", "bcustomers", "breports",
                           "btables", "btableorders", "bstaffs", "bkotoptions", "bvendors", "bpurchases", "bintents",
                           "bintentssetaside"};
    // ASSERT stops the test before the loop if the counts differ, since names[i++] would otherwise
    // index past the array.
    ASSERT_EQ(boxSlots().size(), std::size(names));
    int i = 0;
    for (const BoxSlot &s : boxSlots()) EXPECT_EQ(s.variable->get().name(), names[i++]);
    // This compares addresses, so DB::bills() must hand out the very box held in billBox, not a
    // copy.
    EXPECT_EQ(&DB::bills(), &billBox.get());
}
