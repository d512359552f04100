#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QFuture>

#include "kevra/box/box.h"
#include "models/bill_model.h"
#include "services/tillora_http_service.h"

namespace tillora {

// What one upload came to.
struct SyncOutcome {
    bool confirmed = false; // the reply is an object whose "success" is the boolean true
    QString failure;        // why no reply came back for the request that went out; else empty
};

// The daily sales upload: one press, one POST of the current business day's figures to
// "pos/sales/report". No timer, no queue, no retry.
class SyncService {
public:
    static constexpr const char *kReportPath = "pos/sales/report";

    explicit SyncService(TilloraHttpService http);

    // The upload's fields for the moment now, in the order they are sent: the bills of now's
    // business day (store hours), the purchases of today's calendar day. Bills of a business day
    // before this month are also looked up in the archive box when one is given. None without a
    // terminal number; throws when the settings or the purchases cannot be read.
    static std::optional<FormFields> salesReportFields(const QDateTime &now, kevra::Box *archive = nullptr);
    // The same from the business day's bills, already picked.
    static std::optional<FormFields> salesReportFields(const QDateTime &now, const std::vector<BillModel> &bills);

    // Gathers the figures as of Clock::now() and posts them with the terminal's secret; the reply,
    // or none (and nothing sent) without a terminal number or when the figures cannot be gathered.
    QFuture<JsonReply> postSalesReportData() const;
    // Runs the upload: whether the back office confirmed it, or why no reply came back.
    QFuture<SyncOutcome> syncSalesData() const;

    static bool isSuccess(const JsonReply &reply);

private:
    QFuture<BackOfficeReply> postReport() const;

    TilloraHttpService http_;
};

} // namespace tillora
