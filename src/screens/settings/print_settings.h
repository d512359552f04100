#pragma once

#include <vector>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "db/print_db.h"
#include "models/printer_device.h"
#include "screens/settings/print_controls.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tillora {

class PrinterSearch;
class PrintSettingsForm;
class ToggleSwitch;

// The "Print" page of the settings: the form of what is stored (default printer, open-drawer
// switch, printer type, page size, connection type), the printer search and the printers it finds,
// one of which can be chosen as the default. Its state lives while the page is shown: it starts
// afresh each time the page is shown, and leaving it stops a running scan.
class PrintSettings : public QWidget {
    Q_OBJECT
public:
    explicit PrintSettings(QWidget *parent = nullptr);
    ~PrintSettings() override;

    bool isScanning() const;

    // What the page shows, for tests and the gallery.
    QFrame *currentPrinterCard() const;
    ToggleSwitch *drawerSwitch() const;
    QList<PrintChoiceButton *> printerTypeButtons() const;
    QList<PrintChoiceButton *> pageSizeButtons() const;
    QList<PrintChoiceButton *> connectionChips() const;
    QPushButton *scanButton() const { return scanButton_; }
    QLabel *printersHeading() const { return printersHeading_; }
    QList<FoundPrinterEntry *> printerEntries() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void resetSearch();
    void rebuildScanButton();
    void rebuildPrinters();
    void onScanPressed();
    void choosePrinter(const PrinterDevice &device);

    PrintSettingsForm *form_ = nullptr;
    PrinterSearch *search_ = nullptr;
    std::vector<PrinterDevice> found_;
    bool stale_ = false; // the page was left; showing it again starts afresh

    QPushButton *scanButton_ = nullptr;
    QLabel *printersHeading_ = nullptr;
    QWidget *printersBox_ = nullptr;
    QVBoxLayout *printersLayout_ = nullptr;
    QList<QPointer<FoundPrinterEntry>> entries_;
};

} // namespace tillora
