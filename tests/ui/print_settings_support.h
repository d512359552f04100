/*
 * Supplies the print-settings tests with a fake printer transport and a fixture that installs it.
 * FakePrinterTransport records discovery starts, Bluetooth stops and subscriptions, and calls its
 * listeners only when the test calls deliver or fail. PrintSettingsFixture sets the fake as the
 * shared transport and a granting Bluetooth probe in SetUp, and undoes both in TearDown. It also
 * offers helpers to show the page, press widgets, read button and entry states, and record snack
 * messages as they appear.
 */
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QFrame>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "components/common/snack_messenger.h"
#include "kevra/future.h"
#include "screens/settings/print_settings.h"
#include "screens/settings/settings_page.h"
#include "services/bluetooth_service.h"
#include "services/printer_service.h"
#include "services/printer_transport.h"
#include "ui_test_support.h"

namespace tillora::test {

// Discovery under the test's control: it records what was started and who listens, and hands
// device lists and errors to the listeners when the test says so.
class FakePrinterTransport : public PrinterTransport {
public:
    // Sending succeeds at once; these tests look only at discovery.
    QFuture<void> send(const Bytes &, const PrinterDevice &) override { return kevra::readyFuture(); }

    // With startError set, the start throws before recording, so started holds only the starts
    // that went through.
    void startDiscovery(const std::vector<PrinterConnectionType> &types) override {
        if (startError) throw PrintError(*startError);
        started.push_back(types);
    }
    QFuture<void> stopBluetoothScan() override {
        ++stops;
        return kevra::readyFuture();
    }
    // Ids count up from 1 and are not reused, so unsubscribing an old id cannot remove a newer
    // listener.
    int subscribe(DevicesListener onDevices, ErrorListener onError) override {
        const int id = nextId++;
        listeners[id] = {std::move(onDevices), std::move(onError)};
        return id;
    }
    void unsubscribe(int id) override { listeners.erase(id); }

    // Iterates a copy because a listener may unsubscribe while it runs, which would break
    // iteration over the live map; listeners are called in id order.
    void deliver(const std::vector<PrinterDevice> &devices) {
        const auto copy = listeners;
        for (const auto &entry : copy) entry.second.first(devices);
    }
    void fail(const QString &error) {
        const auto copy = listeners;
        for (const auto &entry : copy) entry.second.second(error);
    }

    std::optional<QString> startError;
    std::vector<std::vector<PrinterConnectionType>> started;
    std::map<int, std::pair<DevicesListener, ErrorListener>> listeners;
    int stops = 0;
    int nextId = 1;
};

// Either name or address may be none, as a discovery can report devices without them; the type
// defaults to USB.
inline PrinterDevice device(std::optional<QString> name, std::optional<QString> address,
                            PrinterConnectionType type = PrinterConnectionType::USB) {
    PrinterDevice d;
    d.name = std::move(name);
    d.address = std::move(address);
    d.connectionType = type;
    return d;
}

// The settings page on its "Print" entry over a fake transport, with Bluetooth granted.
class PrintSettingsFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        PrinterService::setSharedTransport(transport);
        BluetoothService::setPermissionProbe([] { return BluetoothService::PermissionStatus::granted; });
    }
    // The transport and probe are reset after the base teardown, so they are still in place while
    // it runs.
    void TearDown() override {
        UiTest::TearDown();
        PrinterService::setSharedTransport(nullptr);
        BluetoothService::setPermissionProbe({});
    }

    // The page alone.
    PrintSettings *showPage() {
        auto *print = new PrintSettings;
        navigator->replaceAll(print);
        settle();
        return print;
    }
    // The page as the settings menu hosts it.
    PrintSettings *showInSettings() {
        page = new SettingsPage;
        navigator->replaceAll(page);
        settle();
        // The Print panel is taken as the settings page's first panel; EXPECT_NE reports a miss
        // without stopping, and the null is returned.
        auto *print = qobject_cast<PrintSettings *>(page->panels().value(0));
        EXPECT_NE(print, nullptr);
        return print;
    }

    static void click(QWidget *w) {
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }

    // Returns the first button whose text equals the label; with none, it records a failure and
    // returns null, so callers assert before using it.
    template <typename Button>
    static Button *byText(const QList<Button *> &buttons, const QString &label) {
        for (Button *b : buttons)
            if (b->text() == label) return b;
        ADD_FAILURE() << "no button " << label.toStdString();
        return nullptr;
    }

    static QStringList texts(const QList<PrintChoiceButton *> &buttons) {
        QStringList out;
        for (PrintChoiceButton *b : buttons) out << b->text();
        return out;
    }
    static QStringList selected(const QList<PrintChoiceButton *> &buttons) {
        QStringList out;
        for (PrintChoiceButton *b : buttons)
            if (b->isSelected()) out << b->text();
        return out;
    }
    static QStringList entryNames(const PrintSettings *p) {
        QStringList out;
        for (FoundPrinterEntry *e : p->printerEntries()) out << e->shownName();
        return out;
    }
    // An entry counts as checked only if it reports being the default and also carries the check
    // label, so a flag without the visible mark does not pass.
    static QList<bool> entryChecks(const PrintSettings *p) {
        QList<bool> out;
        for (FoundPrinterEntry *e : p->printerEntries())
            out << (e->isDefault() && e->findChild<QLabel *>("printerEntryCheck") != nullptr);
        return out;
    }
    // A missing label and one hidden within its window both give empty text, so tests compare
    // against "" when a label should not show.
    static QString labelText(const QWidget *w, const char *name) {
        auto *label = w->findChild<QLabel *>(name);
        return label && label->isVisibleTo(w->window()) ? label->text() : QString();
    }

    // Snack messages as they are shown, with the pill's colour.
    struct Shown {
        QString message;
        QString style;
    };
    std::vector<Shown> shown;
    // Each shown signal appends the message with the pill's style sheet read at that moment; with
    // no pill the style is empty.
    void recordSnacks() {
        SnackMessenger *messenger = SnackMessenger::of(window.get());
        QObject::connect(messenger, &SnackMessenger::shown, messenger, [this, messenger](const QString &m) {
            shown.push_back({m, messenger->currentPill() ? messenger->currentPill()->styleSheet() : QString()});
        });
    }
    // Drops the message on screen and any queued after it, so the next one shows at once.
    void clearSnacks() {
        // Only a messenger that is a direct child of the window is deleted, together with its
        // pill. recordSnacks then connects to the messenger that SnackMessenger::of gives for the
        // window.
        if (auto *m = window->findChild<SnackMessenger *>(QString(), Qt::FindDirectChildrenOnly)) {
            delete m->currentPill();
            delete m;
        }
        shown.clear();
        recordSnacks();
    }
    // Processes events until at least count messages are recorded or the timeout passes, and
    // returns whether the count was reached.
    bool waitForSnacks(size_t count, int timeoutMs = 1000) {
        return QTest::qWaitFor([&] { return shown.size() >= count; }, timeoutMs);
    }

    // One fake per test, shared with PrinterService, so the test and the page see the same
    // listeners and counters.
    std::shared_ptr<FakePrinterTransport> transport = std::make_shared<FakePrinterTransport>();
    // A QPointer turns null when the settings page is destroyed, which lets a test check that it
    // is gone.
    QPointer<SettingsPage> page;
};

} // namespace tillora::test
