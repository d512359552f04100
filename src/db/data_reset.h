#pragma once

#include <stdexcept>

#include <QFuture>
#include <QString>
#include <QStringList>

namespace tillora {

// Why a reset stopped: the box whose emptying failed and the store's own reason.
class DataResetError : public std::runtime_error {
public:
    DataResetError(const QString &boxName, const QString &reason);
    const QString &boxName() const noexcept { return boxName_; }
    const QString &reason() const noexcept { return reason_; }

private:
    QString boxName_;
    QString reason_;
};

// Empties groups of boxes, one box at a time, each emptying awaited before the next. The first
// failure stops the run: boxes emptied before it stay empty, later ones are untouched, and the
// future fails with a DataResetError.
class DataReset {
public:
    DataReset() = delete;

    // The box names each reset empties, in order. The factory reset also ends with the archive box,
    // the unfinished and set-aside operations, the month figures beside the archive and the add-on
    // and print keys of the main box.
    static QStringList productBoxes();
    static QStringList salesBoxes();
    static QStringList customerBoxes();
    static QStringList factoryBoxes();
    // Main-box keys the factory reset removes; the store profile, the staff sign-in and the invoice
    // counter stay, so nobody is locked out and no bill number comes round again.
    static QStringList factorySettingKeys();

    static QFuture<void> resetProducts();
    static QFuture<void> resetSales();
    static QFuture<void> resetCustomers();
    static QFuture<void> factoryReset();
};

} // namespace tillora
