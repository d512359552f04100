/*
 * Checks that the print settings round-trip through the main store. PrintDB saves and reads the
 * default printer, the paper size and the open-drawer flag, and ReceiptConfigs reads the same
 * stored printer as a device with a typed connection type. Each test writes through PrintDB or
 * straight into DB::main() and then reads through both layers, so both readers are held to the
 * same stored shapes. A value of the wrong kind makes both readers throw RecordError rather than
 * fall back to a default.
 */
#include <functional>

#include "core_test_support.h"
#include "db/print_db.h"
#include "receipts/receipt_configs.h"

using namespace tillora;
using namespace tillora::test;

using PrintSettingsTest = CoreTest;

// With an empty store there is no printer, the paper width falls back to 72mm, and the drawer
// stays shut after printing.
TEST_F(PrintSettingsTest, NothingStoredGivesTheDefaults) {
    EXPECT_FALSE(PrintDB::getDefaultPrinter().has_value());
    EXPECT_FALSE(ReceiptConfigs::getDefaultPrinterDevice().has_value());
    EXPECT_EQ(PrintDB::getPaperSize(), "72mm");
    EXPECT_FALSE(PrintDB::getOpenDrawerAfterPrint());
}

TEST_F(PrintSettingsTest, SavesAreReadBackAndStoredUnderThePrintKeys) {
    wait(PrintDB::saveDefaultPrinter("Kitchen", "USB", "kitchen-queue"));
    wait(PrintDB::savePaperSize("58mm"));
    wait(PrintDB::saveOpenDrawerAfterPrint(true));
    // Reopening the boxes makes the checks below see what reached the store rather than state kept
    // from the saves.
    reopenBoxes();

    const Value printer = DB::main().get("defaultPrinter");
    ASSERT_TRUE(printer.isMap());
    // The printer is stored as one map whose keys come back in this order: name, connectionType,
    // address.
    EXPECT_EQ(keysOf(printer.toMap()), QStringList({"name", "connectionType", "address"}));
    const auto stored = PrintDB::getDefaultPrinter();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Kitchen");
    EXPECT_EQ(stored->connectionType, "USB");
    EXPECT_EQ(stored->address, "kitchen-queue");

    EXPECT_TRUE(DB::main().get("paperSize").isString());
    EXPECT_EQ(PrintDB::getPaperSize(), "58mm");
    EXPECT_TRUE(DB::main().get("openDrawerAfterPrint").isBool());
    EXPECT_TRUE(PrintDB::getOpenDrawerAfterPrint());
}

TEST_F(PrintSettingsTest, PaperSizeOfAnotherKind) {
    wait(DB::main().put("paperSize", Value(int64_t(80))));
    // An integer in the paper-size slot is not turned into a width, and both readers throw.
    EXPECT_THROW(PrintDB::getPaperSize(), RecordError);
    EXPECT_THROW(ReceiptConfigs::getPaperSize(), RecordError) << "the receipts never print at a guessed width";
}

TEST_F(PrintSettingsTest, DefaultPrinterDeviceByStoredConnectionType) {
    struct Case {
        QString stored;
        PrinterConnectionType expected;
    };
    // The match is exact and case-sensitive, so anything but USB or BLE, including an empty string
    // and lowercase usb, gives NETWORK.
    const Case cases[] = {
        {"USB", PrinterConnectionType::USB},
        {"BLE", PrinterConnectionType::BLE},
        // Neither transport: kept apart so the send can refuse it instead of trying Bluetooth.
        {"NETWORK", PrinterConnectionType::NETWORK},
        {"", PrinterConnectionType::NETWORK},
        {"usb", PrinterConnectionType::NETWORK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        wait(PrintDB::saveDefaultPrinter("Front", c.stored, "AA:BB:CC:DD:EE:FF"));
        const auto device = ReceiptConfigs::getDefaultPrinterDevice();
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(device->connectionType, c.expected);
        EXPECT_EQ(device->name, "Front");
        EXPECT_EQ(device->address, "AA:BB:CC:DD:EE:FF");
    }
}

TEST_F(PrintSettingsTest, StoredPrinterWithMissingOrWrongEntries) {
    // A map without a name or address reads as absent entries; the card shows "Unknown" for them.
    wait(DB::main().put("defaultPrinter", Value(kevra::Map(record::MapBuilder()("connectionType", Value("USB"))))));
    const auto stored = PrintDB::getDefaultPrinter();
    ASSERT_TRUE(stored.has_value());
    // PrintDB reports the missing entries as null strings, while the device form reports them as
    // empty optionals.
    EXPECT_TRUE(stored->name.isNull());
    EXPECT_TRUE(stored->address.isNull());
    const auto device = ReceiptConfigs::getDefaultPrinterDevice();
    ASSERT_TRUE(device.has_value());
    EXPECT_FALSE(device->name.has_value());
    EXPECT_FALSE(device->address.has_value());

    // A plain string in place of the map, and a map whose name is an integer, are rejected rather
    // than read as absent entries.
    const std::function<void()> wrongShapes[] = {
        [] { kevra::await(DB::main().put("defaultPrinter", Value("kitchen"))); },
        [] {
            kevra::await(DB::main().put("defaultPrinter",
                                        Value(kevra::Map(record::MapBuilder()("name", Value(int64_t(7)))))));
        },
    };
    for (const auto &store : wrongShapes) {
        store();
        EXPECT_THROW(PrintDB::getDefaultPrinter(), RecordError);
        EXPECT_THROW(ReceiptConfigs::getDefaultPrinterDevice(), RecordError);
    }
}
