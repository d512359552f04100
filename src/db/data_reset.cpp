/*
 * Empties the store's boxes for the resets by turning each box name into one write step and
 * running the steps with runInSequence. Registry boxes are found by name in registryBoxes and
 * cleared through their DB accessor. The sales archive is instead borrowed from SalesArchiver,
 * cleared and handed back. The factory reset adds two further steps: removing the archived month
 * figures and deleting the factory setting keys from the main box. Every failure, whether thrown
 * at once or carried by a future, becomes a DataResetError naming the box, with reasonOf supplying
 * the store's own message.
 */
#include "db/data_reset.h"

#include <exception>
#include <memory>
#include <vector>

#include "configs/setting_keys.h"
#include "db/archived_figures.h"
#include "db/dbs.h"
#include "db/sales_archiver.h"
#include "db/write_sequence.h"
#include "kevra/error.h"
#include "kevra/future.h"
#include "utils/error_text.h"

namespace tillora {

namespace {

using BoxAccess = kevra::Box &(*)();

// Pairs a box name with its DB accessor, so a box is only reached when its step runs.
struct NamedBox {
    const char *name;
    BoxAccess box;
};

// Names a reset can clear through DB; any other name makes clearRegistryBox fail. The archive box
// is not listed: clearArchive handles it.
const std::vector<NamedBox> &registryBoxes() {
    static const std::vector<NamedBox> boxes = {
        {"bMain", &DB::main},           {"bProducts", &DB::products},
        {"bOrders", &DB::orders},       {"bCategories", &DB::categories},
        {"bBills", &DB::bills},         {"bCustomers", &DB::customers},
        {"bReports", &DB::reports},     {"bTables", &DB::tables},
        {"bTableOrders", &DB::tableOrders}, {"bStaffs", &DB::staffs},
        {"bKotOptions", &DB::kotOptions}, {"bVendors", &DB::vendors},
        {"bPurchases", &DB::purchases}, {"bIntents", &DB::intents},
        {"bIntentsSetAside", &DB::setAsideIntents},
    };
    return boxes;
}

// Takes the bare reason out of an error. A DataResetError passed through again therefore keeps its
// reason, rather than gaining a second "Could not clear" prefix. Errors of unknown kinds fall back
// to errorText.
QString reasonOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DataResetError &e) {
        return e.reason();
    } catch (const kevra::KevraError &e) {
        return e.message();
    } catch (const kevra::FileSystemError &e) {
        return e.message();
    } catch (...) {
        return errorText(error);
    }
}

QFuture<void> failedFor(const QString &boxName, std::exception_ptr error) {
    return kevra::failedFuture<void>(DataResetError(boxName, reasonOf(error)));
}

// The write's failure, if any, named after the box it hit.
template <typename T>
QFuture<void> namedFailure(const QString &boxName, QFuture<T> write) {
    // The continuation runs on the thread that finishes the write. waitForFinished rethrows the
    // write's exception, which is then rewrapped with the box name.
    return write.then(QtFuture::Launch::Sync, [boxName](QFuture<T> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            throw DataResetError(boxName, reasonOf(std::current_exception()));
        }
    });
}

QFuture<void> clearRegistryBox(const QString &boxName) {
    // Anything thrown here, such as an unknown name or an accessor whose box was never assigned,
    // becomes a failed future instead of escaping to the caller.
    try {
        for (const NamedBox &entry : registryBoxes())
            if (boxName == QLatin1String(entry.name)) return namedFailure(boxName, entry.box().clear());
        throw std::invalid_argument("No box \"" + boxName.toStdString() + "\"");
    } catch (...) {
        return failedFor(boxName, std::current_exception());
    }
}

// The archive is shared with the sales queries, so it is borrowed and handed back, never closed
// under another user. It is handed back also when the emptying failed.
QFuture<void> clearArchive() {
    const QString name = QString::fromLatin1(SalesArchiver::kArchiveBoxName);
    kevra::Completion<void> done;
    // Settles the returned future once on each path, wrapping any error with the archive box name.
    auto finish = [done, name](std::exception_ptr error) {
        done.settle(error ? std::make_exception_ptr(DataResetError(name, reasonOf(error))) : nullptr);
    };
    SalesArchiver::acquireArchive().then(QtFuture::Launch::Sync, [finish](QFuture<kevra::BoxPtr> opened) {
        kevra::BoxPtr archive;
        try {
            archive = opened.result();
        } catch (...) {
            return finish(std::current_exception()); // a failed opening holds nothing to hand back
        }
        QFuture<void> cleared;
        try {
            // clear() may throw before it yields a future. Turning that throw into a failed future
            // makes sure the archive is still released on every path after a successful opening.
            cleared = QFuture<void>(archive->clear());
        } catch (...) {
            cleared = kevra::failedFuture<void>(std::current_exception());
        }
        cleared.then(QtFuture::Launch::Sync, [finish](QFuture<void> c) {
            const std::exception_ptr clearError = kevra::exceptionOf(c);
            SalesArchiver::releaseArchive().then(QtFuture::Launch::Sync, [finish, clearError](QFuture<void> r) {
                // A clearing error outranks a release error: when both fail, the reported reason
                // is the clearing's.
                finish(clearError ? clearError : kevra::exceptionOf(r));
            });
        });
    });
    return done.future();
}

QFuture<void> clearSettingKeys() {
    try {
        std::vector<kevra::Key> keys;
        for (const QString &key : DataReset::factorySettingKeys()) keys.emplace_back(key);
        // Deletes only the listed keys. Every other key of the main box stays.
        return namedFailure(QStringLiteral("bMain"), DB::main().deleteAll(keys));
    } catch (...) {
        return failedFor(QStringLiteral("bMain"), std::current_exception());
    }
}

// The archive name is matched first, so that box is borrowed rather than looked up in the
// registry. Each step is a lambda, so no box is touched until runInSequence calls it. The name is
// captured by value because the steps outlive the list.
std::vector<WriteStep> clearSteps(const QStringList &boxes) {
    std::vector<WriteStep> steps;
    for (const QString &name : boxes) {
        if (name == QLatin1String(SalesArchiver::kArchiveBoxName))
            steps.emplace_back([] { return clearArchive(); });
        else
            steps.emplace_back([name] { return clearRegistryBox(name); });
    }
    return steps;
}

QFuture<void> clearInOrder(const QStringList &boxes) { return runInSequence(clearSteps(boxes)); }

} // namespace

DataResetError::DataResetError(const QString &boxName, const QString &reason)
    : std::runtime_error(QStringLiteral("Could not clear %1: %2").arg(boxName, reason).toStdString()),
      boxName_(boxName), reason_(reason) {}

QStringList DataReset::productBoxes() { return {QStringLiteral("bProducts"), QStringLiteral("bCategories")}; }

QStringList DataReset::salesBoxes() {
    return {QStringLiteral("bBills"), QStringLiteral("bOrders"), QStringLiteral("bReports")};
}

QStringList DataReset::customerBoxes() { return {QStringLiteral("bCustomers")}; }

QStringList DataReset::factoryBoxes() {
    return {QStringLiteral("bProducts"),   QStringLiteral("bCategories"), QStringLiteral("bBills"),
            QStringLiteral("bOrders"),     QStringLiteral("bReports"),    QStringLiteral("bCustomers"),
            QStringLiteral("bTables"),     QStringLiteral("bTableOrders"), QStringLiteral("bKotOptions"),
            QStringLiteral("bVendors"),    QStringLiteral("bPurchases"),  QString::fromLatin1(SalesArchiver::kArchiveBoxName),
            // Unfinished operations would write erased records back; set-aside ones hold them.
            QStringLiteral("bIntents"),    QStringLiteral("bIntentsSetAside")};
}

QStringList DataReset::factorySettingKeys() {
    using namespace setting_keys;
    return {QString::fromLatin1(activeAddons.stored), QString::fromLatin1(defaultPrinter.stored),
            QString::fromLatin1(paperSize.stored), QString::fromLatin1(openDrawerAfterPrint.stored)};
}

QFuture<void> DataReset::resetProducts() { return clearInOrder(productBoxes()); }
QFuture<void> DataReset::resetSales() { return clearInOrder(salesBoxes()); }
QFuture<void> DataReset::resetCustomers() { return clearInOrder(customerBoxes()); }

namespace {
// The month figures beside the archive hold the ids, numbers and times of its bills.
QFuture<void> removeArchivedFigures() {
    try {
        // remove() runs synchronously; a throw is reported under the archive box name.
        ArchivedFigures::current().remove();
        return kevra::readyFuture();
    } catch (...) {
        return failedFor(QString::fromLatin1(SalesArchiver::kArchiveBoxName), std::current_exception());
    }
}
} // namespace

// The archived figures go after the archive box, and the setting keys come last. If any box fails
// to clear, the settings are therefore left in place.
QFuture<void> DataReset::factoryReset() {
    std::vector<WriteStep> steps = clearSteps(factoryBoxes());
    steps.emplace_back([] { return removeArchivedFigures(); });
    steps.emplace_back([] { return clearSettingKeys(); });
    return runInSequence(std::move(steps));
}

} // namespace tillora
