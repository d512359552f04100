#include <stdexcept>

#include "configs/main_db.h"
#include "db/dbs.h"
#include "models/record.h"
#include "utils/format_error.h"

namespace tillora {

namespace {

// The last number handed out from the counter of one main box during this run.
struct HighWater {
    std::weak_ptr<kevra::Box> box;
    int64_t last = 0;
};
HighWater &highWater() {
    static HighWater h;
    return h;
}

int parseTimePart(const QString &part) {
    bool ok = false;
    const int v = part.trimmed().toInt(&ok);
    if (!ok) throw FormatError(QStringLiteral("Invalid radix-10 number: \"%1\"").arg(part));
    return v;
}

} // namespace

QString InvoiceConfigs::getInvoicePrefix() { return "1" + MainDB::posNumber(); }

QString InvoiceConfigs::generateNextInvoiceNumber(QFuture<void> *counterWrite) {
    const kevra::BoxPtr &boxPtr = mainBox.ptr();
    kevra::Box &box = *boxPtr;
    const Value stored = box.get("invoiceCurrentNumber");
    int64_t n = stored.isNull() ? 1000 : record::asInt(stored, "invoiceCurrentNumber");
    HighWater &h = highWater();
    if (h.box.lock() == boxPtr && n <= h.last) n = h.last + 1;
    const QString prefix = getInvoicePrefix();
    const QString counter = QString::number(n).rightJustified(4, '0');
    QFuture<void> write = box.put("invoiceCurrentNumber", Value(n + 1));
    h.box = boxPtr;
    h.last = n;
    if (counterWrite) *counterWrite = write;
    return prefix + counter;
}

StoreConfigs::WorkingHours StoreConfigs::workingHours() {
    const QStringList opening = MainDB::storeOpeningTime().split(':');
    const QStringList closing = MainDB::storeClosingTime().split(':');
    const int openingHour = parseTimePart(opening.at(0));
    if (closing.size() < 2)
        throw std::out_of_range("RangeError (index): Invalid value: Only valid value is 0: 1");
    return {openingHour, parseTimePart(closing.at(0)), parseTimePart(closing.at(1))};
}

QDate StoreConfigs::WorkingHours::dayOf(const QDateTime &time) const {
    const QDateTime local = time.toLocalTime();
    const QTime t = local.time();
    const bool afterMidnight = closingHour < openingHour &&
                               (t.hour() < closingHour || (t.hour() == closingHour && t.minute() < closingMinute));
    return afterMidnight ? local.date().addDays(-1) : local.date();
}

QDateTime StoreConfigs::getWorkingTime(const QDateTime &time) { return workingHours().dayOf(time).startOfDay(); }

} // namespace tillora
