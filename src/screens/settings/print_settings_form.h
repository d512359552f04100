#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "db/print_db.h"
#include "models/printer_device.h"
#include "utils/read_result.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tillora {

class PrintChoiceButton;
class SettingsChanges;
class ToggleSwitch;

// The settings part of the print page: the stored default printer, the open-drawer switch and the
// printer type, page size and connection type rows. It follows "defaultPrinter" and
// "openDrawerAfterPrint" in the main box; of its choices only the page size and the drawer flag
// are stored, each at once.
class PrintSettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit PrintSettingsForm(QWidget *parent = nullptr);

    static const QStringList &thermalSizes(); // "58mm", "72mm", "80mm"
    static const QStringList &inkjetSizes();  // "A4", "A5"
    // The stored default printer (none when nothing is stored), or why it cannot be read.
    static ReadResult<std::optional<StoredPrinter>> storedPrinter();

    // Back to the stored page size, its printer type and USB, as when the page is first shown.
    void reset();

    bool isInkjet() const;
    PrinterConnectionType connectionType() const { return connectionType_; }

    QFrame *currentPrinterCard() const { return card_; }
    ToggleSwitch *drawerSwitch() const { return drawerSwitch_; }
    QList<PrintChoiceButton *> printerTypeButtons() const { return typeButtons_; }
    QList<PrintChoiceButton *> pageSizeButtons() const { return sizeButtons_; }
    QList<PrintChoiceButton *> connectionChips() const { return chips_; }

signals:
    // "defaultPrinter" changed in the main box.
    void storedPrinterChanged();

private:
    void rebuildCard();
    void rebuildDrawerSwitch();
    void rebuildTypeButtons();
    void rebuildSizeButtons();
    void rebuildChips();

    void setPrinterType(const QString &type);
    void choosePageSize(const QString &size);
    void setDrawerFlag(bool open);

    QString printerType_; // "thermal" or "inkjet"
    PrinterConnectionType connectionType_ = PrinterConnectionType::USB;
    QString pageSize_;

    SettingsChanges *printerChanges_ = nullptr;
    SettingsChanges *drawerChanges_ = nullptr;

    QFrame *card_ = nullptr;
    QVBoxLayout *cardLayout_ = nullptr;
    ToggleSwitch *drawerSwitch_ = nullptr;
    QLabel *drawerFailure_ = nullptr;
    QHBoxLayout *typeRow_ = nullptr;
    QHBoxLayout *sizeRow_ = nullptr;
    QHBoxLayout *chipRow_ = nullptr;
    QList<PrintChoiceButton *> typeButtons_;
    QList<PrintChoiceButton *> sizeButtons_;
    QList<PrintChoiceButton *> chips_;
};

} // namespace tillora
