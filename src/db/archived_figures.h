#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "kevra/box/box.h"

namespace tillora {

// What the sales figures and the VAT report need of one archived bill.
struct ArchivedSale {
    QString id;
    QDateTime createdAt;
    double total = 0.0;
    double vat = 0.0;   // billVatOf(bill).vat
    double gross = 0.0; // billVatOf(bill).gross
};

// The figures of each archived month, kept in files beside the archive box so that the sales
// overview need not open the archive: one file per month of creation, and a stamp of the archive
// file they were formed from. They are trusted only while the archive file is exactly as stamped;
// anything else (no figures yet, a run cut off, a write to the archive from elsewhere) sends the
// reader back to the archive itself.
class ArchivedFigures {
public:
    // Over the box files' folder of DB::engine().
    static ArchivedFigures current();
    explicit ArchivedFigures(QString home);

    // Whether the figures match the archive file as it is now. No archive file and no figures
    // also match: nothing is archived.
    bool isCurrent() const;

    // The archived bills created in the months of [from, to] (every day of those months, local
    // time), from the month files; within a month in the archive's key order. Call only while
    // isCurrent().
    std::vector<ArchivedSale> salesOfMonths(const QDate &from, const QDate &to) const;

    // Forms the month figures from the open archive box (before it is closed): of the given months
    // (firsts of months) alone, or of every month when none are given.
    struct Formed {
        std::vector<std::pair<QDate, std::vector<ArchivedSale>>> months;
        bool everything = false;
    };
    static Formed form(kevra::Box &archive, const std::optional<std::vector<QDate>> &onlyMonths);
    // Writes the formed months and then, last, the stamp of the archive file as it is now (call it
    // once the archive is closed). A month left out of an `everything` set is removed.
    void write(const Formed &formed) const;

    QString folder() const;
    QString archivePath() const;

private:
    QString stampNow() const;
    QString monthPath(const QDate &month) const;
    QString home_;
};

} // namespace tillora
