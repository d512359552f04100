/*
 * Builds the daily sales report from the business day's bills and today's purchases and posts it
 * to the back office. postReport first checks for a terminal number, then has the bills picked by
 * billsForBusinessDay and waits for them on the application object. On that thread it turns them
 * into form fields with salesReportFields and posts them through the copied TilloraHttpService,
 * settling one completion with the reply. postSalesReportData keeps only the reply's JSON, and
 * syncSalesData turns the reply into a SyncOutcome. Every path that sends nothing settles with an
 * empty reply, so callers see no JSON and no failure text.
 */
#include "services/sync_service.h"

#include <memory>

#include <QDebug>
#include <QJsonObject>

#include "calculations/report_figures.h"
#include "configs/main_db.h"
#include "db/dbs.h"
#include "db/purchase_db.h"
#include "db/reports_db.h"
#include "kevra/future.h"
#include "utils/clock.h"
#include "utils/date_text.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

// Nothing when the setting is absent; a read that throws is logged and treated the same way.
std::optional<int64_t> terminalNumber() {
    try {
        return settings::optInt("licenseId");
    } catch (const std::exception &e) {
        // A terminal number of the wrong kind is no terminal number: the daily upload sends nothing.
        qWarning().noquote() << "Could not read the terminal number:" << e.what();
        return std::nullopt;
    }
}

} // namespace

SyncService::SyncService(TilloraHttpService http) : http_(std::move(http)) {}

// Checks the terminal first, so no bills are read when nothing would be sent; the other overload
// checks again.
std::optional<FormFields> SyncService::salesReportFields(const QDateTime &now, kevra::Box *archive) {
    if (!terminalNumber()) return std::nullopt;
    // The business day, not the calendar day: a shop open past midnight that syncs at 01:00 is
    // closing the day it opened.
    return salesReportFields(now, ReportsDB::current(archive).getBillsForDate(StoreConfigs::getWorkingTime(now)).valueOrThrow());
}

std::optional<FormFields> SyncService::salesReportFields(const QDateTime &now, const std::vector<BillModel> &bills) {
    const std::optional<int64_t> terminal = terminalNumber();
    if (!terminal) return std::nullopt;
    // Example: subtotal 100, tax 10, discount 5, paid 80 in cash gives gross 105, discounts 5,
    // cash 80 and credit 25.
    double gross = 0.0, discounts = 0.0, cash = 0.0, card = 0.0, credit = 0.0;
    for (const BillModel &bill : bills) {
        const double subtotal = bill.subtotal();
        const double tax = bill.totalTax();
        const double discount = bill.totalDiscount();
        gross += subtotal + tax - discount;
        discounts += discount;
        // Online payments count as card. "other" adds to no payment total but still counts in
        // gross and credit.
        switch (bill.paymentMethod) {
        case PaymentMethod::cash: cash += bill.paidAmount; break;
        case PaymentMethod::card:
        case PaymentMethod::online: card += bill.paidAmount; break;
        case PaymentMethod::other: break;
        }
        const double due = subtotal + tax - discount - bill.paidAmount;
        // An overpaid bill gives a negative due, which is skipped, so it never lowers the credit.
        if (due > 0) credit += due;
    }
    double purchases = 0.0;
    // Purchases follow today's calendar day, not the business day, and cancelled ones are left
    // out.
    for (const Purchase &purchase : PurchaseDB::getTodaysPurchases().valueOrThrow())
        if (purchase.status != PurchaseStatus::cancelled) purchases += purchase.totalAmount;

    // Sent in this order, since FormFields keeps it; voidedAmount is always "0".
    return FormFields{
        {QStringLiteral("licenseId"), QString::number(*terminal)},
        {QStringLiteral("reportDate"), dateTimeToText(now)},
        {QStringLiteral("grossSales"), shortestText(gross)},
        {QStringLiteral("purchases"), shortestText(purchases)},
        {QStringLiteral("voidedAmount"), QStringLiteral("0")},
        {QStringLiteral("discounts"), shortestText(discounts)},
        {QStringLiteral("cashAmount"), shortestText(cash)},
        {QStringLiteral("cardAmount"), shortestText(card)},
        {QStringLiteral("creditAmount"), shortestText(credit)},
    };
}

QFuture<JsonReply> SyncService::postSalesReportData() const {
    return postReport().then([](const BackOfficeReply &reply) { return reply.json; });
}

QFuture<BackOfficeReply> SyncService::postReport() const {
    const QDateTime now = Clock::now();
    // Copied, so the callback below owns its own client and keeps working without this
    // SyncService.
    const TilloraHttpService http = http_;
    kevra::Completion<BackOfficeReply> done;
    auto finishWith = [done](const BackOfficeReply &reply) { done.succeed(reply); };
    // The day's bills are picked from the month's (and, for a business day of last month, the
    // archive's, which may hold them since start-up) on a worker. Figures that cannot be gathered
    // are not sent, and not reported either.
    QFuture<std::vector<BillModel>> bills;
    // Catches what reading the store hours or starting the bill lookup throws; either gives an
    // empty reply and nothing sent.
    try {
        if (!terminalNumber()) return kevra::readyFuture<BackOfficeReply>({});
        bills = billsForBusinessDay(StoreConfigs::getWorkingTime(now));
    } catch (const std::exception &) {
        return kevra::readyFuture<BackOfficeReply>({});
    }
    // Runs on the application object's thread. Any exception from the result or from reading the
    // purchases leaves fields empty, so nothing is sent.
    kevra::whenFinished(bills, QCoreApplication::instance(), [now, http, finishWith](QFuture<std::vector<BillModel>> found) {
        std::optional<FormFields> fields;
        try {
            fields = salesReportFields(now, found.result());
        } catch (...) {
        }
        if (!fields) return finishWith({});
        // true asks for the terminal's secret header.
        http.postForReply(QString::fromLatin1(kReportPath), *fields, true).then(QCoreApplication::instance(), finishWith);
    });
    return done.future();
}

QFuture<SyncOutcome> SyncService::syncSalesData() const {
    // confirmed is true only for a JSON object whose "success" is the boolean true.
    return postReport().then([](const BackOfficeReply &reply) { return SyncOutcome{isSuccess(reply.json), reply.failure}; });
}

// {"success":"true"} gives false, since the value is text, not a boolean.
bool SyncService::isSuccess(const JsonReply &reply) {
    if (!reply || !reply->isObject()) return false;
    const QJsonValue success = reply->toObject().value(QLatin1String("success"));
    return success.isBool() && success.toBool();
}

} // namespace tillora
