#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "db/print_db.h"
#include "models/printer_device.h"
#include "services/bluetooth_service.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class SettingsChanges;

class PrinterService;
class ToggleSwitch;

// A rounded choice: a segment of the printer type and page size rows, or a chip of the
// connection type. Selected ones are tinted (segments) or filled (chips) with the brand colour.
class PrintChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { segment, chip };
    PrintChoiceButton(const QString &label, const QIcon &icon, Look look, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    Look look_;
    bool selected_ = false;
};

// One found printer: the print icon, its name and a green check when it is the stored default.
class FoundPrinterEntry : public QAbstractButton {
    Q_OBJECT
public:
    FoundPrinterEntry(const PrinterDevice &device, bool isDefault, QWidget *parent = nullptr);

    const PrinterDevice &device() const { return device_; }
    // The name as shown: "Unknown Printer" when the device has none.
    QString shownName() const { return text(); }
    bool isDefault() const { return isDefault_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrinterDevice device_;
    bool isDefault_;
};

// The "Print" page of the settings: the stored default printer, the open-drawer switch, printer
// type, page size, connection type, the scan and the printers it finds. Follows "defaultPrinter"
// and "openDrawerAfterPrint" in the main box. The rest of its state lives while the page is shown:
// it starts afresh each time the page is shown, and leaving it stops a running scan.
class PrintSettings : public QWidget {
    Q_OBJECT
public:
    explicit PrintSettings(QWidget *parent = nullptr);
    ~PrintSettings() override;

    static const QStringList &thermalSizes(); // "58mm", "72mm", "80mm"
    static const QStringList &inkjetSizes();  // "A4", "A5"
    // The second message shown when Bluetooth is not available, worded for this platform.
    static QString bluetoothIssueText(BluetoothIssueType issue);

    bool isScanning() const { return scanning_; }
    QString printerType() const { return printerType_; } // "thermal" or "inkjet"
    PrinterConnectionType connectionType() const { return connectionType_; }
    QString pageSize() const { return pageSize_; }
    const std::vector<PrinterDevice> &foundPrinters() const { return found_; }

    // What the page shows, for tests and the gallery.
    QFrame *currentPrinterCard() const { return card_; }
    ToggleSwitch *drawerSwitch() const { return drawerSwitch_; }
    QList<PrintChoiceButton *> printerTypeButtons() const { return typeButtons_; }
    QList<PrintChoiceButton *> pageSizeButtons() const { return sizeButtons_; }
    QList<PrintChoiceButton *> connectionChips() const { return chips_; }
    QPushButton *scanButton() const { return scanButton_; }
    QLabel *printersHeading() const { return printersHeading_; }
    QList<FoundPrinterEntry *> printerEntries() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void resetState();
    void leave();
    void rebuildCard();
    void rebuildDrawerSwitch();
    void rebuildTypeButtons();
    void rebuildSizeButtons();
    void rebuildChips();
    void rebuildScanButton();
    void rebuildPrinters();

    void setPrinterType(const QString &type);
    void choosePageSize(const QString &size);
    void setDrawerFlag(bool open);
    void onScanPressed();
    void startScan(PrinterConnectionType type);
    void stopScan();
    void onScanError(const QString &error);
    void choosePrinter(const PrinterDevice &device);

    std::optional<StoredPrinter> storedPrinter() const;

    bool scanning_ = false;
    QString printerType_;
    PrinterConnectionType connectionType_ = PrinterConnectionType::USB;
    QString pageSize_;
    std::vector<PrinterDevice> found_;
    std::unique_ptr<PrinterService> scanService_;
    // The guard of the running scan, Bluetooth check or stop: replaced whenever a scan ends or the
    // page is left, so late answers of an older one are dropped (whenDone runs nothing for them).
    QObject *scanSession();
    QObject *newScanSession();
    void endScanSession();
    QPointer<QObject> scanSession_;
    bool busy_ = false;  // a Bluetooth check or a stop is under way
    bool stale_ = false; // the page was left; showing it again starts afresh

    SettingsChanges *printerChanges_ = nullptr;
    SettingsChanges *drawerChanges_ = nullptr;

    QFrame *card_ = nullptr;
    QVBoxLayout *cardLayout_ = nullptr;
    ToggleSwitch *drawerSwitch_ = nullptr;
    QHBoxLayout *typeRow_ = nullptr;
    QHBoxLayout *sizeRow_ = nullptr;
    QHBoxLayout *chipRow_ = nullptr;
    QList<PrintChoiceButton *> typeButtons_;
    QList<PrintChoiceButton *> sizeButtons_;
    QList<PrintChoiceButton *> chips_;
    QPushButton *scanButton_ = nullptr;
    QLabel *printersHeading_ = nullptr;
    QWidget *printersBox_ = nullptr;
    QVBoxLayout *printersLayout_ = nullptr;
    QList<QPointer<FoundPrinterEntry>> entries_;
};

} // namespace tillora
