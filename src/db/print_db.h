#pragma once

#include <optional>

#include <QFuture>
#include <QString>

namespace tillora {

// The stored default printer: the texts under "defaultPrinter".
struct StoredPrinter {
    QString name;
    QString connectionType; // "USB", "BLE", "NETWORK" or ""
    QString address;
};

// Print settings of the main box used by the print path. A read that fails throws a ReadFailure
// with its kind.
class PrintDB {
public:
    PrintDB() = delete;
    static std::optional<StoredPrinter> getDefaultPrinter();
    static QFuture<void> saveDefaultPrinter(const QString &name, const QString &connectionType, const QString &address);
    static QString getPaperSize(); // "72mm" when absent
    static QFuture<void> savePaperSize(const QString &size);
    static bool getOpenDrawerAfterPrint(); // false when absent
    static QFuture<void> saveOpenDrawerAfterPrint(bool open);
};

} // namespace tillora
