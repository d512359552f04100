// Grabs the settings page to PNG for looking at it; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*SettingsGallery*'
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "app/assets.h"
#include "components/common/theme.h"
#include "components/common/overlay_dialog.h"
#include "screens/settings/factory_reset.h"
#include "screens/settings/settings_page.h"
#include "ui_test_support.h"
#include "gallery_support.h"

using namespace tillora;

namespace {

class SettingsGallery : public test::UiTest {};

// Returns the first OverlayDialog under the window that is not finished, or nullptr if there is
// none. The grab steps call it without checking, so a dialog must be open at each of those calls.
OverlayDialog *shownDialog(QWidget *window) {
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
        if (!d->isFinished()) return d;
    return nullptr;
}

// Saves five screenshots into the brandedShots() directory: the print panel, the factory reset
// panel, both confirmation steps of a factory reset, and a failed customer reset.
TEST_F(SettingsGallery, DISABLED_Grab) {
    const QString out = test::brandedShots();

    auto *page = new SettingsPage;
    navigator->replaceAll(page);
    QTest::qWait(50);
    window->grab().save(out + "/settings_print.png");

    QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
    QTest::qWait(50);
    window->grab().save(out + "/settings_factory_reset.png");

    QTest::mouseClick(page->factoryReset()->card("Factory Reset"), Qt::LeftButton);
    QTest::qWait(50);
    window->grab().save(out + "/settings_confirm_first.png");
    // Confirming the first dialog leads to a second confirmation, which is grabbed and then
    // cancelled.
    shownDialog(window.get())->findChild<QPushButton *>("confirmButton")->click();
    QTest::qWait(50);
    window->grab().save(out + "/settings_confirm_second.png");
    shownDialog(window.get())->findChild<QPushButton *>("cancelButton")->click();
    settle();

    // The customers box is closed first, so the reset that follows fails and the failed state can
    // be grabbed after 300 ms.
    wait(DB::customers().close());
    QTest::mouseClick(page->factoryReset()->card("Reset Customers"), Qt::LeftButton);
    shownDialog(window.get())->findChild<QPushButton *>("confirmButton")->click();
    QTest::qWait(300);
    window->grab().save(out + "/settings_reset_failed.png");
    // Clears any application-wide style sheet so later tests in the process start without it.
    qApp->setStyleSheet(QString());
}

} // namespace
