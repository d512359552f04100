/*
 * Drives the print settings page through the fixture's fake transport and the main database, and
 * checks what it shows, what it stores and which snack messages it gives. Tests put or delete the
 * keys defaultPrinter, openDrawerAfterPrint and paperSize, then settle and read labels by object
 * name, selected choice buttons and found-printer entries. Scans start from the scan button and
 * only produce entries or errors when the test delivers them through the transport. Each snack is
 * checked by its text and by the theme colour found in its pill's style sheet.
 */
#include <stdexcept>

#include "components/common/theme.h"
#include "print_settings_support.h"
#include "screens/more/addons/toggle_switch.h"

using namespace tillora;

namespace {

// A null argument leaves its key out of the map, which is how the tests store a printer without a
// name or address.
kevra::Map printerMap(const char *name, const char *type, const char *address) {
    kevra::Map m;
    if (name) m.insert("name", Value(name));
    if (type) m.insert("connectionType", Value(type));
    if (address) m.insert("address", Value(address));
    return m;
}

// Matches when the theme's CSS form of the colour appears anywhere in the style sheet.
bool isColour(const QString &style, const QColor &colour) {
    return style.contains(theme::css(colour));
}

} // namespace

class PrintSettingsScreenTest : public test::PrintSettingsFixture {
protected:
    void SetUp() override {
        PrintSettingsFixture::SetUp();
        recordSnacks();
    }
    // Reads the key straight from the main database, so tests see what the page stored rather than
    // what it shows.
    Value stored(const char *key) { return DB::main().get(key); }
    // Fails if no message arrives within the default wait and checks only the first one. Messages
    // are then cleared, so the next call starts from an empty list.
    void expectMessage(const QString &message, const QColor &colour) {
        ASSERT_TRUE(waitForSnacks(1)) << message.toStdString();
        EXPECT_EQ(shown.front().message, message);
        EXPECT_TRUE(isColour(shown.front().style, colour)) << shown.front().style.toStdString();
        clearSnacks();
    }
};

// ---- what the page shows of the box ----

TEST_F(PrintSettingsScreenTest, CurrentPrinterCardFollowsTheStoredPrinter) {
    PrintSettings *print = showPage();
    ASSERT_EQ(labelText(print, "printTitle"), "Print Settings");

    struct Step {
        const char *what;
        std::optional<Value> value; // none deletes the key
        const char *none;           // the "no printer" line, or null when a printer shows
        const char *name;
        const char *address;
        bool unreadable = false;
    };
    // All steps run on one open page, so each checks that the card follows a database change made
    // after the page opened. The last step shows that deleting the key after a stored value brings
    // back the no-printer line.
    const std::vector<Step> steps = {
        {"nothing stored", std::nullopt, "No printer selected", "", ""},
        {"a stored printer", Value(printerMap("Kitchen-58", "USB", "Kitchen-58")), nullptr, "Kitchen-58", "Kitchen-58"},
        {"another one", Value(printerMap("BT Printer", "BLE", "66:22:AA:01:02:03")), nullptr, "BT Printer",
         "66:22:AA:01:02:03"},
        {"missing name and address", Value(printerMap(nullptr, "BLE", nullptr)), nullptr, "Unknown", "Unknown"},
        {"a value of the wrong kind", Value("usb:thermal"), nullptr, "", "", true},
        {"deleted again", std::nullopt, "No printer selected", "", ""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.value)
            wait(DB::main().put("defaultPrinter", *s.value));
        else
            wait(DB::main().deleteKey("defaultPrinter"));
        settle();
        QFrame *card = print->currentPrinterCard();
        // The heading shows only for a readable stored printer. For the text "usb:thermal" nothing
        // shows but the read failure: no no-printer line, heading, name or address.
        const bool shown = !s.none && !s.unreadable;
        EXPECT_EQ(labelText(card, "noPrinterLabel"), s.none ? QString(s.none) : QString());
        EXPECT_EQ(labelText(card, "printerReadFailure").startsWith("Could not read the default printer: "), s.unreadable)
            << labelText(card, "printerReadFailure").toStdString();
        EXPECT_EQ(labelText(card, "currentPrinterHeading"), shown ? QStringLiteral("Current Printer") : QString());
        EXPECT_EQ(labelText(card, "currentPrinterName"), QString(s.name));
        EXPECT_EQ(labelText(card, "currentPrinterAddress"), QString(s.address));
    }
}

TEST_F(PrintSettingsScreenTest, DrawerSwitchShowsAndStoresTheFlag) {
    PrintSettings *print = showPage();
    ASSERT_EQ(labelText(print, "drawerTitle"), "Open Cash Drawer After Print");
    EXPECT_EQ(labelText(print, "drawerSubtitle"), "Automatically open drawer when printing receipt");
    ToggleSwitch *toggle = print->drawerSwitch();
    EXPECT_FALSE(toggle->isOn());

    click(toggle);
    // Each press stores the flag at once and flips the switch.
    EXPECT_EQ(stored("openDrawerAfterPrint"), Value(true));
    EXPECT_TRUE(toggle->isOn());
    click(toggle);
    EXPECT_EQ(stored("openDrawerAfterPrint"), Value(false));
    EXPECT_FALSE(toggle->isOn());

    // Changed elsewhere: the switch follows.
    wait(DB::main().put("openDrawerAfterPrint", Value(true)));
    // Settling lets the page pick up the database change before the switch is read.
    settle();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(shown.empty()) << "a good save needs no message";
}

TEST_F(PrintSettingsScreenTest, UnreadableSettingsAreToldAndReplacedByAChoice) {
    // Stored by something else with the wrong kinds, before the page opens.
    wait(DB::main().put("defaultPrinter", Value(int64_t(58))));
    wait(DB::main().put("openDrawerAfterPrint", Value("yes")));
    // The page opens over values of the wrong kinds, and each gets its own failure line. The
    // no-printer line stays hidden and the switch stays off.
    PrintSettings *print = showPage();
    const QString printerFailure = labelText(print, "printerReadFailure");
    const QString drawerFailure = labelText(print, "drawerReadFailure");
    EXPECT_TRUE(printerFailure.startsWith("Could not read the default printer: ")) << printerFailure.toStdString();
    // The label must be longer than its fixed prefix, so a reason follows the prefix.
    EXPECT_GT(printerFailure.size(), QString("Could not read the default printer: ").size()) << "the reason is told";
    EXPECT_EQ(labelText(print, "noPrinterLabel"), "");
    EXPECT_TRUE(drawerFailure.startsWith("Could not read the drawer setting: ")) << drawerFailure.toStdString();
    EXPECT_FALSE(print->drawerSwitch()->isOn());

    // A found printer is not marked as the unreadable default; choosing it stores a good value.
    click(print->scanButton());
    transport->deliver({test::device("POS-80", "POS-80")});
    settle();
    // With the stored printer unreadable, the found printer is not marked as the default.
    EXPECT_EQ(entryChecks(print), QList<bool>({false}));
    click(print->printerEntries().value(0));
    expectMessage("Printer saved", theme::success());
    EXPECT_EQ(labelText(print->currentPrinterCard(), "currentPrinterName"), "POS-80");
    EXPECT_EQ(labelText(print, "printerReadFailure"), "");
    // Choosing a printer clears the failure line and marks the chosen entry.
    EXPECT_EQ(entryChecks(print), QList<bool>({true}));

    click(print->drawerSwitch());
    EXPECT_EQ(stored("openDrawerAfterPrint"), Value(true));
    EXPECT_TRUE(print->drawerSwitch()->isOn());
    EXPECT_EQ(labelText(print, "drawerReadFailure"), "");
}

// ---- printer type and page size ----

TEST_F(PrintSettingsScreenTest, OpensOnTheStoredPageSize) {
    struct Case {
        const char *what;
        std::optional<Value> stored;
        const char *type;
        QStringList sizes;
        const char *size;
    };
    const QStringList thermal{"58mm", "72mm", "80mm"};
    // With nothing stored the page opens on Thermal at 72mm, which is also what a non-text value
    // falls back to. A sheet size such as A5 selects Inkjet.
    const std::vector<Case> cases = {
        {"nothing stored: what the receipts print", std::nullopt, "Thermal", thermal, "72mm"},
        {"58mm", Value("58mm"), "Thermal", thermal, "58mm"},
        {"80mm", Value("80mm"), "Thermal", thermal, "80mm"},
        {"a sheet size", Value("A5"), "Inkjet", {"A4", "A5"}, "A5"},
        {"not a text: told, with the default to choose from", Value(int64_t(80)), "Thermal", thermal, "72mm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears messages left by the previous case, so each case sees only its own.
        clearSnacks();
        if (c.stored)
            wait(DB::main().put("paperSize", *c.stored));
        else
            wait(DB::main().deleteKey("paperSize"));
        PrintSettings *print = showPage();
        EXPECT_EQ(texts(print->printerTypeButtons()), QStringList({"Thermal", "Inkjet"}));
        EXPECT_EQ(selected(print->printerTypeButtons()), QStringList{c.type});
        EXPECT_EQ(texts(print->pageSizeButtons()), c.sizes);
        EXPECT_EQ(selected(print->pageSizeButtons()), QStringList{c.size});
        // Only a stored value that is not text gives a message, in the failure colour, with the
        // paper-size prefix.
        if (c.stored && !c.stored->isString()) {
            ASSERT_TRUE(waitForSnacks(1));
            EXPECT_TRUE(shown.front().message.startsWith("Could not read the paper size: ")) << shown.front().message.toStdString();
            EXPECT_TRUE(isColour(shown.front().style, theme::failure()));
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST_F(PrintSettingsScreenTest, PrinterTypeChangesTheSizesAndOnlyAPressedSizeIsStored) {
    PrintSettings *print = showPage();
    struct Step {
        const char *press;
        QStringList sizes;
        const char *selectedSize;
        std::optional<QString> storedSize;
    };
    // Pressing a type selects its first size without storing it; only pressing a size stores one.
    // For example, after A4 then Thermal, 58mm is selected while paperSize still holds A4.
    const std::vector<Step> steps = {
        {"Inkjet", {"A4", "A5"}, "A4", std::nullopt},
        {"A5", {"A4", "A5"}, "A5", "A5"},
        {"A4", {"A4", "A5"}, "A4", "A4"},
        {"Thermal", {"58mm", "72mm", "80mm"}, "58mm", "A4"},
        {"80mm", {"58mm", "72mm", "80mm"}, "80mm", "80mm"},
        {"Inkjet", {"A4", "A5"}, "A4", "80mm"},
        {"Thermal", {"58mm", "72mm", "80mm"}, "58mm", "80mm"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.press);
        const QString press = s.press;
        PrintChoiceButton *button = press == "Thermal" || press == "Inkjet" ? byText(print->printerTypeButtons(), press)
                                                                            : byText(print->pageSizeButtons(), press);
        ASSERT_NE(button, nullptr);
        click(button);
        EXPECT_EQ(texts(print->pageSizeButtons()), s.sizes);
        EXPECT_EQ(selected(print->pageSizeButtons()), QStringList{s.selectedSize});
        // A key that was never stored reads as an empty Value.
        EXPECT_EQ(stored("paperSize"), s.storedSize ? Value(*s.storedSize) : Value());
    }
}

// ---- scanning ----

TEST_F(PrintSettingsScreenTest, FoundPrintersAreListedAndChoosingOneStoresIt) {
    PrintSettings *print = showPage();
    // The heading stays hidden until a non-empty list arrives.
    EXPECT_FALSE(print->printersHeading()->isVisibleTo(print));
    EXPECT_EQ(print->scanButton()->text(), "Scan for Printers");

    click(print->scanButton());
    EXPECT_TRUE(print->isScanning());
    EXPECT_EQ(print->scanButton()->text(), "Stop Scanning");
    ASSERT_EQ(transport->started.size(), 1u);
    // The USB chip is selected by default, so the one start asks for USB only.
    EXPECT_EQ(transport->started[0], std::vector<PrinterConnectionType>{PrinterConnectionType::USB});

    transport->deliver({});
    settle();
    EXPECT_FALSE(print->printersHeading()->isVisibleTo(print)) << "no heading over an empty list";

    transport->deliver({test::device("POS-80", "POS-80"), test::device(std::nullopt, "66:22:AA:01:02:03"),
                        test::device("Hall", "Hall")});
    settle();
    EXPECT_TRUE(print->printersHeading()->isVisibleTo(print));
    EXPECT_EQ(print->printersHeading()->text(), "Printers");
    // A device without a name is listed as "Unknown Printer".
    EXPECT_EQ(entryNames(print), QStringList({"POS-80", "Unknown Printer", "Hall"}));
    EXPECT_EQ(entryChecks(print), QList<bool>({false, false, false}));

    click(print->printerEntries()[0]);
    // The stored map takes the name, the connection type as text and the address from the chosen
    // device.
    EXPECT_EQ(stored("defaultPrinter"), Value(printerMap("POS-80", "USB", "POS-80")));
    expectMessage("Printer saved", theme::success());
    EXPECT_EQ(labelText(print->currentPrinterCard(), "currentPrinterName"), "POS-80");
    EXPECT_EQ(entryChecks(print), QList<bool>({true, false, false}));

    // Without a name it cannot be chosen; the stored printer stays.
    click(print->printerEntries()[1]);
    // An entry without a name gives a failure message and leaves the stored printer unchanged.
    expectMessage("Unknown printer", theme::failure());
    EXPECT_EQ(stored("defaultPrinter"), Value(printerMap("POS-80", "USB", "POS-80")));

    // The default again: stored again, told again.
    wait(DB::main().put("defaultPrinter", Value(printerMap("POS-80", "USB", "other-address"))));
    settle();
    // Changing only the stored address is enough to unmark the entry.
    EXPECT_EQ(entryChecks(print), QList<bool>({false, false, false})) << "name and address must both match";
    click(print->printerEntries()[0]);
    expectMessage("Printer saved", theme::success());
    EXPECT_EQ(entryChecks(print), QList<bool>({true, false, false}));

    // A later list replaces the earlier one.
    transport->deliver({test::device("Bar", "Bar")});
    settle();
    EXPECT_EQ(entryNames(print), QStringList({"Bar"}));
}

TEST_F(PrintSettingsScreenTest, ConnectionChipsChooseWhatIsScanned) {
    struct Case {
        const char *chip;
        PrinterConnectionType type;
        const char *stored;
    };
    // The chip label and the stored text can differ: Bluetooth is stored as BLE.
    const std::vector<Case> cases = {
        {"USB", PrinterConnectionType::USB, "USB"},
        {"Bluetooth", PrinterConnectionType::BLE, "BLE"},
        {"Network", PrinterConnectionType::NETWORK, "NETWORK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip);
        // The transport lives across the loop, so its starts are cleared, and each case opens a
        // fresh page.
        transport->started.clear();
        PrintSettings *print = showPage();
        EXPECT_EQ(texts(print->connectionChips()), QStringList({"USB", "Bluetooth", "Network"}));
        EXPECT_EQ(selected(print->connectionChips()), QStringList{"USB"});
        click(byText(print->connectionChips(), c.chip));
        click(byText(print->connectionChips(), c.chip)); // tapping the selected chip keeps it
        EXPECT_EQ(selected(print->connectionChips()), QStringList{c.chip});

        click(print->scanButton());
        ASSERT_EQ(transport->started.size(), 1u);
        EXPECT_EQ(transport->started[0], std::vector<PrinterConnectionType>{c.type});
        transport->deliver({test::device("P1", "addr-1", c.type)});
        settle();
        click(print->printerEntries().value(0));
        EXPECT_EQ(stored("defaultPrinter"), Value(printerMap("P1", c.stored, "addr-1")));
        clearSnacks();
    }
}

TEST_F(PrintSettingsScreenTest, StopScanningEndsTheSubscriptionAndKeepsTheList) {
    PrintSettings *print = showPage();
    click(print->scanButton());
    transport->deliver({test::device("POS-80", "POS-80")});
    settle();
    // One listener while scanning.
    ASSERT_EQ(transport->listeners.size(), 1u);

    click(print->scanButton());
    EXPECT_FALSE(print->isScanning());
    EXPECT_EQ(print->scanButton()->text(), "Scan for Printers");
    // Stopping unsubscribes and asks the transport to stop the Bluetooth scan once, here with the
    // USB chip selected.
    EXPECT_TRUE(transport->listeners.empty());
    EXPECT_EQ(transport->stops, 1);
    EXPECT_EQ(entryNames(print), QStringList({"POS-80"})) << "the list stays until the next scan delivers";

    click(print->scanButton());
    // Scanning again starts discovery anew with a single new subscription, not a second one.
    EXPECT_EQ(transport->started.size(), 2u);
    EXPECT_EQ(transport->listeners.size(), 1u);
    transport->deliver({test::device("Hall", "Hall")});
    settle();
    EXPECT_EQ(entryNames(print), QStringList({"Hall"}));
}

TEST_F(PrintSettingsScreenTest, LeavingThePageStopsTheScanAndStartsAfreshOnReturn) {
    PrintSettings *print = showInSettings();
    click(byText(print->connectionChips(), "Network"));
    click(byText(print->printerTypeButtons(), "Inkjet"));
    // Inkjet then Thermal leaves 58mm selected, so the 72mm seen on return shows that the page
    // reopened on its default.
    click(byText(print->printerTypeButtons(), "Thermal"));
    click(print->scanButton());
    transport->deliver({test::device("POS-80", "POS-80")});
    settle();
    ASSERT_TRUE(print->isScanning());

    // Switching to another tile ends the scan: no listener remains, and the Bluetooth scan is
    // stopped once.
    click(page->tiles()[1]); // "Factory Reset"
    EXPECT_TRUE(transport->listeners.empty());
    EXPECT_EQ(transport->stops, 1);
    EXPECT_FALSE(print->isScanning());

    // Back on the Print tile, the page shows no list, an idle button and default choices.
    click(page->tiles()[0]);
    EXPECT_EQ(print->scanButton()->text(), "Scan for Printers");
    EXPECT_TRUE(print->printerEntries().isEmpty());
    EXPECT_FALSE(print->printersHeading()->isVisibleTo(print));
    EXPECT_EQ(selected(print->connectionChips()), QStringList{"USB"});
    EXPECT_EQ(selected(print->pageSizeButtons()), QStringList{"72mm"});

    // Gone altogether while scanning: nothing stays subscribed.
    click(print->scanButton());
    ASSERT_EQ(transport->listeners.size(), 1u);
    // Replacing the whole screen destroys the settings page, and its subscription goes with it.
    navigator->replaceAll(new QWidget);
    settle();
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(transport->listeners.empty());
}

TEST_F(PrintSettingsScreenTest, ScanErrorsEndTheScan) {
    struct Case {
        const char *what;
        bool atStart;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"the discovery fails later", false, "Error scanning for printers: Printer queue vanished"},
        {"the discovery cannot start", true, "Error scanning for printers: No spooler is running"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        *transport = test::FakePrinterTransport();
        PrintSettings *print = showPage();
        // The error is set after the page opens, so only the scan's start throws.
        if (c.atStart) transport->startError = QStringLiteral("No spooler is running");
        click(print->scanButton());
        if (!c.atStart) {
            // Devices arrive before the failure, so the scan ends even after it has found
            // something.
            transport->deliver({test::device("POS-80", "POS-80")});
            transport->fail(QStringLiteral("Printer queue vanished"));
            settle();
        }
        expectMessage(c.message, theme::failure());
        EXPECT_FALSE(print->isScanning());
        EXPECT_EQ(print->scanButton()->text(), "Scan for Printers");
        EXPECT_TRUE(transport->listeners.empty()) << "a failed scan keeps no subscription";

        // Scanning again must give exactly one subscription, showing that the failed scan left
        // none behind.
        transport->startError.reset();
        click(print->scanButton());
        EXPECT_TRUE(print->isScanning());
        EXPECT_EQ(transport->listeners.size(), 1u) << "one subscription for the new scan";
    }
}

TEST_F(PrintSettingsScreenTest, InkjetScanIsNotOfferedYet) {
    PrintSettings *print = showPage();
    click(byText(print->printerTypeButtons(), "Inkjet"));
    click(print->scanButton());
    // The message uses the success colour, and no discovery starts.
    expectMessage("Inkjet print option coming soon", theme::success());
    EXPECT_FALSE(print->isScanning());
    EXPECT_EQ(print->scanButton()->text(), "Scan for Printers");
    EXPECT_TRUE(transport->started.empty());
}

TEST_F(PrintSettingsScreenTest, BluetoothNotAvailableStartsNoScan) {
    struct Case {
        const char *what;
        BluetoothService::PermissionProbe probe;
        const char *issue;
    };
    // A denied probe and a throwing probe both give the same first message and differ in the
    // second; the denied case's text depends on the platform.
    const std::vector<Case> cases = {
        {"switched off", [] { return BluetoothService::PermissionStatus::permanentlyDenied; },
#ifdef Q_OS_WIN
         "Please enable Bluetooth in Windows Settings > Bluetooth & devices."
#else
         "Please enable Bluetooth in your system's Bluetooth settings."
#endif
        },
        {"the check fails",
         []() -> BluetoothService::PermissionStatus { throw std::runtime_error("adapter went away"); },
         "An unknown error occurred. Please try restarting the app or your device."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BluetoothService::setPermissionProbe(c.probe);
        PrintSettings *print = showPage();
        click(byText(print->connectionChips(), "Bluetooth"));
        click(print->scanButton());
        // The second message follows the first one's time on screen.
        ASSERT_TRUE(waitForSnacks(2, 4000));
        EXPECT_EQ(shown[0].message, "Bluetooth is not available");
        EXPECT_TRUE(isColour(shown[0].style, theme::failure()));
        EXPECT_EQ(shown[1].message, c.issue);
        EXPECT_TRUE(isColour(shown[1].style, theme::notice()));
        EXPECT_TRUE(transport->started.empty());
        EXPECT_FALSE(print->isScanning());
        EXPECT_EQ(print->scanButton()->text(), "Scan for Printers");
        // Clearing readies the messages for the next case; its probe replaces this one, and
        // TearDown resets the last.
        clearSnacks();
    }
}

TEST_F(PrintSettingsScreenTest, AFailedSaveIsToldAndNotReportedAsSaved) {
    PrintSettings *print = showPage();
    click(print->scanButton());
    transport->deliver({test::device("POS-80", "POS-80")});
    settle();
    // With the main database closed, every save that follows fails.
    wait(DB::main().close());

    click(print->printerEntries().value(0));
    ASSERT_TRUE(waitForSnacks(1));
    EXPECT_NE(shown.front().message, "Printer saved");
    // The message carries the database's reason, checked only for the word "closed".
    EXPECT_TRUE(shown.front().message.contains("closed", Qt::CaseInsensitive)) << shown.front().message.toStdString();
    EXPECT_TRUE(isColour(shown.front().style, theme::failure()));
    clearSnacks();

    // A size press after the close also fails to store and gives a message in the failure colour.
    click(byText(print->pageSizeButtons(), "58mm"));
    ASSERT_TRUE(waitForSnacks(1));
    EXPECT_TRUE(isColour(shown.front().style, theme::failure())) << shown.front().message.toStdString();
}
