/*
 * Hands out bill numbers from a counter kept in the main box, and places moments into business
 * days by the store's hours. peekNextInvoiceNumber works out the next number without writing
 * anything. generateNextInvoiceNumber uses it, starts the counter write and records the number in
 * a process-wide high-water mark. A later peek therefore skips past that number while the stored
 * counter lags or its write is lost.
 */
#include <stdexcept>

#include "configs/main_db.h"
#include "db/dbs.h"
#include "models/record.h"
#include "utils/format_error.h"

namespace tillora {

namespace {

// The last number handed out from the counter of one main box during this run.
struct HighWater {
    // Held weakly; once that box is gone, lock() yields null and the mark no longer applies to any
    // box.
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

InvoiceConfigs::Draw InvoiceConfigs::peekNextInvoiceNumber() {
    const kevra::BoxPtr &boxPtr = mainBox.ptr();
    const Value stored = boxPtr->get(kCounterKey);
    // An absent counter starts at 1000: the bill ends in "1000" and counterAfter is 1001.
    int64_t n = stored.isNull() ? 1000 : record::asInt(stored, kCounterKey);
    const HighWater &h = highWater();
    // Example: after 1005 is handed out the mark holds 1005; if the stored counter still reads
    // 1005 (write pending or failed), n becomes 1006.
    if (h.box.lock() == boxPtr && n <= h.last) n = h.last + 1;
    return {getInvoicePrefix() + QString::number(n).rightJustified(4, '0'), n + 1};
}

QString InvoiceConfigs::generateNextInvoiceNumber(QFuture<void> *counterWrite) {
    const kevra::BoxPtr &boxPtr = mainBox.ptr();
    const Draw draw = peekNextInvoiceNumber();
    QFuture<void> write = boxPtr->put(kCounterKey, Value(draw.counterAfter));
    HighWater &h = highWater();
    h.box = boxPtr;
    h.last = draw.counterAfter - 1;
    if (counterWrite) *counterWrite = write;
    return draw.billNo;
}

StoreConfigs::WorkingHours StoreConfigs::workingHours() {
    const QStringList opening = MainDB::storeOpeningTime().split(':');
    const QStringList closing = MainDB::storeClosingTime().split(':');
    const int openingHour = parseTimePart(opening.at(0));
    // Only the opening hour is used, while the closing time needs hour and minute; a part that is
    // not a number throws FormatError.
    if (closing.size() < 2)
        throw std::out_of_range("RangeError (index): Invalid value: Only valid value is 0: 1");
    return {openingHour, parseTimePart(closing.at(0)), parseTimePart(closing.at(1))};
}

QDate StoreConfigs::WorkingHours::dayOf(const QDateTime &time) const {
    const QDateTime local = time.toLocalTime();
    const QTime t = local.time();
    // Example: open 09, close 02:30; 01:15 local is before closing, so it counts for the previous
    // date, while 02:30 itself does not. When the closing hour is not below the opening hour, no
    // date ever shifts.
    const bool afterMidnight = closingHour < openingHour &&
                               (t.hour() < closingHour || (t.hour() == closingHour && t.minute() < closingMinute));
    return afterMidnight ? local.date().addDays(-1) : local.date();
}

QDateTime StoreConfigs::getWorkingTime(const QDateTime &time) { return workingHours().dayOf(time).startOfDay(); }

} // namespace tillora
