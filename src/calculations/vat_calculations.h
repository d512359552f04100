#pragma once

#include <vector>

#include <QDateTime>
#include <QFuture>

#include "db/archived_figures.h"
#include "kevra/box/box.h"

namespace tillora {

// The VAT figures of one calendar month, in doubles.
struct VATReportData {
    double salesAmount = 0.0; // without VAT
    double salesVat = 0.0;    // output VAT
    double salesTotal = 0.0;
    double purchaseAmount = 0.0; // without VAT
    double purchaseVat = 0.0;    // input VAT
    double purchaseTotal = 0.0;
    double netAmount = 0.0;
    double netVat = 0.0; // the VAT payable; negative when the input VAT is larger
    double netTotal = 0.0;
    friend bool operator==(const VATReportData &, const VATReportData &) = default;
};

// One side of the report: "amount", "vat" and "total".
struct VatAmounts {
    double amount = 0.0;
    double vat = 0.0;
    double total = 0.0;
};

// The monthly VAT report over the bills, the archived bills and the purchases. Sums are plain
// doubles in key order; the bill discount is not deducted from the sales.
class VATCalculations {
public:
    VATCalculations() = delete;

    // [the 1st of the month 00:00 local, the 1st of the next month 00:00 local).
    struct Window {
        QDateTime start;
        QDateTime end;
        bool contains(const QDateTime &t) const { return start <= t && t < end; }
    };
    static Window monthWindow(int year, int month);

    // From the bills box and the purchases box, and from the archive when one is given (a bill in
    // both boxes counts once). Throws when a stored bill or purchase does not decode.
    static VATReportData getMonthlyVATReport(int year, int month, const kevra::Box *archive = nullptr);
    // The same from the bills box and the month figures beside the archive, which name the month's
    // archived bills in the archive's order: the same sums to the bit, without opening the archive.
    // Call only while figures.isCurrent(); throws when a month file does not read.
    static VATReportData getMonthlyVATReport(int year, int month, const ArchivedFigures &figures);

    // What the page shows: a month before the current one has been archived at start-up, so its
    // sales are read from the month figures beside the archive while they match it, else from the
    // archive box, as well as from the bills box. Fails when a record does not decode or the
    // archive cannot be opened.
    static QFuture<VATReportData> loadMonthlyVATReport(int year, int month);

    // Each box in turn, in key order, then the archived bills given; a bill id already counted is
    // skipped.
    static VatAmounts _calculateMonthlySales(const Window &window, const std::vector<const kevra::Box *> &billBoxes,
                                             const std::vector<ArchivedSale> &archived = {});
    // Received purchases created in the window.
    static VatAmounts _calculateMonthlyPurchases(const Window &window);
};

} // namespace tillora
