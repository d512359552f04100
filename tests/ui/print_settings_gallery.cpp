// Grabs the print settings to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*PrintSettingsGallery*'
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include "app/assets.h"
#include "components/common/theme.h"
#include "print_settings_support.h"
#include "gallery_support.h"

using namespace tillora;

namespace {

// The fixture's transport and Bluetooth probe are in place, so the page can be driven into
// scanning states without hardware.
class PrintSettingsGallery : public test::PrintSettingsFixture {};

// Grabs the print page as the settings menu hosts it: empty, scanning with three found printers
// (at the top and scrolled to the end), and with Inkjet and Bluetooth chosen. The short waits let
// the page paint before each grab.
TEST_F(PrintSettingsGallery, DISABLED_Grab) {
    const QString out = test::brandedShots();

    PrintSettings *print = showInSettings();
    QTest::qWait(50);
    window->grab().save(out + "/print_settings_empty.png");

    // A default printer and the drawer flag are stored before scanning, so the shots show them
    // set.
    wait(PrintDB::saveDefaultPrinter("POS-80 Front Counter", "USB", "POS-80 Front Counter"));
    wait(PrintDB::saveOpenDrawerAfterPrint(true));
    click(print->scanButton());
    transport->deliver({test::device("POS-80 Front Counter", "POS-80 Front Counter"),
                        test::device("Kitchen-58", "Kitchen-58"), test::device(std::nullopt, "66:22:AA:01:02:03")});
    settle();
    QTest::qWait(50);
    window->grab().save(out + "/print_settings_scanning.png");
    auto *scroll = page->findChild<QScrollArea *>("settingsScroll");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTest::qWait(50);
    window->grab().save(out + "/print_settings_scanning_end.png");
    scroll->verticalScrollBar()->setValue(0);

    click(byText(print->printerTypeButtons(), "Inkjet"));
    click(byText(print->connectionChips(), "Bluetooth"));
    QTest::qWait(50);
    window->grab().save(out + "/print_settings_inkjet.png");
    // Clears the application style sheet, so later tests in the same run do not draw with it.
    qApp->setStyleSheet(QString());
}

// The page when its stored printer and drawer flag cannot be read.
TEST_F(PrintSettingsGallery, DISABLED_UnreadableSettings) {
    const QString out = test::brandedShots();
    // A number where a printer goes and text where a flag goes, kinds the page cannot read, so the
    // shot shows both read failures.
    wait(DB::main().put("defaultPrinter", kevra::Value(int64_t(58))));
    wait(DB::main().put("openDrawerAfterPrint", kevra::Value("yes")));
    showInSettings();
    QTest::qWait(50);
    window->grab().save(out + "/print_settings_unreadable.png");
    qApp->setStyleSheet(QString());
}

} // namespace
