/*
 * Checks that the per-month figures an archiving run writes beside the archive answer every read
 * (overview totals, daily totals, month listings, VAT reports) exactly as a read of the archive
 * box would. It also checks that reads fall back to the box once the figures stop matching it.
 * ArchivedFiguresTest runs the archiver under a fixed clock, writes stray bills straight into the
 * archive, lists a month while counting archive openings, and sets the stamp file aside to force
 * the box to answer. Each test stores bills first, then sets lastArchivedMonth, then runs the
 * archiver; the figures exist only after that run. ArchivedFramesTest builds a fixed February on
 * top of this and tampers with the frame places in its month file.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "calculations/vat_calculations.h"
#include "core_test_support.h"
#include "db/archived_figures.h"
#include "db/bill_db.h"
#include "db/reports_db.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Takes the sales by value, so sorting by createdAt leaves the caller's vector alone and the
// comparison does not depend on the order the figures keep.
QStringList idsOf(std::vector<ArchivedSale> sales) {
    std::sort(sales.begin(), sales.end(), [](const ArchivedSale &a, const ArchivedSale &b) { return a.createdAt < b.createdAt; });
    QStringList out;
    for (const ArchivedSale &s : sales) out << s.id;
    return out;
}

// Every figure of the overview, as one text.
QString overview(ReportsDB &r) {
    QStringList parts;
    // Seventeen significant digits print every double so that it reads back to the same bits, so
    // two overviews compare equal as text only when each figure agrees exactly.
    for (const auto &[k, v] : r.saveCurrentMonthReport()) parts << k.toString() + "=" + QString::number(v.toDouble(), 'g', 17);
    parts << "last=" + QString::number(r.saveLastMonthSales(), 'g', 17);
    for (const auto &[k, v] : r.saveLast7DaysSales()) parts << k.toString() + "=" + QString::number(v.toDouble(), 'g', 17);
    // A weekly entry is a list of buckets, and each bucket is printed under its key, so bucket
    // order counts in the comparison.
    for (const auto &[k, v] : r.saveMonthlyWeeklySales())
        for (const Value &b : v.toList()) parts << k.toString() + "=" + QString::number(b.toDouble(), 'g', 17);
    return parts.join(' ');
}

} // namespace

class ArchivedFiguresTest : public CoreTest {
protected:
    // The fixed clock lets the run judge which months are old from `at` rather than from the real
    // time; settle() lets queued work finish before the test looks at the result.
    void archiveRun(const QDateTime &at) {
        ScopedFixedClock clock(at);
        wait(SalesArchiver::archiveOldSales());
        settle();
    }
    // Writes a bill into the archive box between acquire and release, as a change made outside a
    // run; after this the tests expect isCurrent() to be false.
    void putArchived(const BillModel &b) {
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        store(*box, b);
        wait(SalesArchiver::releaseArchive());
        settle();
    }
    // A month's archived bills as the Sales tab lists them, and whether they came without the
    // archive box being opened.
    struct Listed {
        std::vector<Value> values;
        bool withoutArchive = false;
    };
    Listed listMonth(const QDateTime &month) {
        // The opening count is read before the call starts, so an opening that the call itself
        // triggers is counted; an unchanged count after the wait means the bills came from the
        // figures.
        const int openings = SalesArchiver::archiveOpenings();
        QFuture<StoredBills> stored = SalesArchiver::getOlderSalesStoredForMonth(month);
        Listed out;
        const StoredBills bills = wait(stored);
        out.withoutArchive = SalesArchiver::archiveOpenings() == openings;
        // Copies each stored bill out as a plain Value, so listings from the figures and from the
        // box compare with ==.
        for (size_t i = 0; i < bills.size(); ++i) out.values.push_back(bills.value(i));
        settle();
        return out;
    }
    // What `read` gives with the figures out of play (their stamp set aside): the archive answers.
    template <typename F>
    auto fromTheArchive(F &&read) {
        // Renaming the stamp is enough to make isCurrent() false; the stamp must already exist, so
        // a run has to have formed the figures first.
        const QString stamp = QDir(ArchivedFigures::current().folder()).filePath("stamp");
        EXPECT_TRUE(QFile::rename(stamp, stamp + ".aside"));
        EXPECT_FALSE(ArchivedFigures::current().isCurrent());
        auto result = read();
        EXPECT_TRUE(QFile::rename(stamp + ".aside", stamp));
        EXPECT_TRUE(ArchivedFigures::current().isCurrent());
        return result;
    }
};

TEST_F(ArchivedFiguresTest, TheRunKeepsEachMonthsFiguresAndTheyAnswerAsTheArchiveDoes) {
    EXPECT_TRUE(ArchivedFigures::current().isCurrent()); // nothing archived yet: nothing to read
    // From 18:00 to 02:00 a bill before 02:00 belongs to the previous business day, yet
    // salesOfMonths groups by calendar month, so febEarly is listed in February below.
    setStoreHours("18:00", "02:00");
    const BillModel jan = store(DB::bills(), billAt(at(2025, 1, 31, 23), 1.5));
    const BillModel febEarly = store(DB::bills(), billAt(at(2025, 2, 1, 1, 30), 2.25)); // business day Jan 31
    const BillModel feb = store(DB::bills(), billAt(at(2025, 2, 27, 20), 0.1));
    const BillModel febLast = store(DB::bills(), billAt(at(2025, 2, 28, 23, 59), 0.2));
    const BillModel mar = store(DB::bills(), billAt(at(2025, 3, 1, 1), 4.0)); // stays
    // With lastArchivedMonth at 2025-2, the run at 08:00 on Mar 1 moves jan, febEarly, feb and
    // febLast into the archive.
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 1, 8));

    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    // The two dates name the first and last month; 2025-02-01 to 2025-02-28 covers February only,
    // and widening to March adds January's bill while the unarchived March bill never shows.
    EXPECT_EQ(idsOf(figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 28))), QStringList({febEarly.id, feb.id, febLast.id}));
    EXPECT_EQ(idsOf(figures.salesOfMonths(QDate(2025, 1, 1), QDate(2025, 3, 1))), QStringList({jan.id, febEarly.id, feb.id, febLast.id}));
    // The same month as both bounds gives that month alone; its first sale is febEarly at 2.25,
    // the earliest of February.
    EXPECT_EQ(figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 1)).front().total, 2.25);

    // Clocks around the month change: at 01:30 on Mar 1 the store is still in its Feb 28 business
    // day, while Mar 3 and Mar 6 put the last seven days over archived February days.
    for (const QDateTime &now : {at(2025, 3, 1, 1, 30), at(2025, 3, 3, 12), at(2025, 3, 6, 12)}) {
        SCOPED_TRACE(now.toString(Qt::ISODate).toStdString());
        ScopedFixedClock clock(now);
        // Given nullptr for the box and the figures, the reports read archived sales from the
        // figures; the second ReportsDB reads them from the opened box.
        ReportsDB fromFigures = ReportsDB::current(nullptr, &figures);
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        ReportsDB fromArchive = ReportsDB::current(box.get());
        const QString expected = overview(fromArchive);
        EXPECT_EQ(overview(fromFigures), expected);
        wait(SalesArchiver::releaseArchive());
        // The expected overview must hold a last-month figure, so the two are not equal merely by
        // both being empty.
        EXPECT_TRUE(expected.contains("last=")) << expected.toStdString();
    }
    (void)mar;
}

// A month file that cannot be read fails the read with its kind and month, never as a month without
// archived bills.
TEST_F(ArchivedFiguresTest, AMonthFileThatCannotBeReadIsAFailureOfItsKind) {
    // One February bill archived by a run on Mar 2, giving a single month file to damage.
    const BillModel bill = store(DB::bills(), billAt(at(2025, 2, 10), 3.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    const ArchivedFigures figures = ArchivedFigures::current();
    // The month file is named by year and two-digit month inside the figures folder.
    const QString month = QDir(figures.folder()).filePath("2025-02.dat");
    ASSERT_TRUE(QFile::exists(month));
    const struct {
        const char *what;
        std::function<void()> damage;
        ReadErrorKind kind;
        const char *reason; // the start of it
    } cases[] = {
        {"not figures", [&] { QFile f(month); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("not figures"); }, ReadErrorKind::damaged,
         "they are not archived figures"},
        {"cut short", [&] { ASSERT_TRUE(QFile::resize(month, 20)); }, ReadErrorKind::damaged, "the file is cut short"},
        {"no file to read", [&] { ASSERT_TRUE(QFile::remove(month)); ASSERT_TRUE(QDir().mkpath(month)); }, ReadErrorKind::unreadable, ""},
    };
    // The intact bytes are read once, so every case starts again from an undamaged month file.
    const QByteArray good = [&] { QFile f(month); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears a folder left by the third case, which puts a directory where the file was,
        // before the intact file is written back.
        QDir(month).removeRecursively();
        { QFile f(month); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(good); }
        c.damage();
        // Any return from the read, even an empty month, fails the test; only a ReadFailure naming
        // its kind and month is accepted.
        try {
            figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 28));
            ADD_FAILURE() << "read as a month";
        } catch (const ReadFailure &e) {
            EXPECT_EQ(e.error().kind, c.kind);
            EXPECT_EQ(e.error().what, "the archived figures of 2025-02");
            // The reason is matched by its start, and the empty start of the unreadable case
            // accepts any reason.
            EXPECT_TRUE(e.error().reason.startsWith(c.reason)) << e.what();
        }
        // The month is still listed: from the archive itself.
        const Listed listed = listMonth(at(2025, 2, 10));
        ASSERT_EQ(listed.values.size(), 1u);
        EXPECT_EQ(BillDB::readBill(listed.values.front()).id, bill.id);
        EXPECT_FALSE(listed.withoutArchive);
    }
}

TEST_F(ArchivedFiguresTest, AnArchiveChangedElsewhereIsNoLongerAnsweredFromTheFigures) {
    store(DB::bills(), billAt(at(2025, 2, 10), 3.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    // A bill written straight into the archive makes the stamp stale, so isCurrent() turns false.
    putArchived(billAt(at(2025, 2, 11), 5.0));
    EXPECT_FALSE(ArchivedFigures::current().isCurrent());

    // The next run forms every month again from the archive, the stray bill included.
    store(DB::bills(), billAt(at(2025, 3, 15), 7.0));
    // This run archives March and forms every month again from the box, so February now counts two
    // sales, the stray one included.
    archiveRun(at(2025, 4, 1, 9));
    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    EXPECT_EQ(figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 1)).size(), 2u);
    EXPECT_EQ(figures.salesOfMonths(QDate(2025, 3, 1), QDate(2025, 3, 1)).size(), 1u);
}

// The second run forms only February, yet January's figures from the first run are kept, giving
// totals 3.0 then 4.0 in month order.
TEST_F(ArchivedFiguresTest, ALaterRunAddsItsMonthAndKeepsTheEarlierOnes) {
    store(DB::bills(), billAt(at(2025, 1, 10), 3.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-1")));
    archiveRun(at(2025, 2, 1, 9));
    store(DB::bills(), billAt(at(2025, 2, 10), 4.0));
    archiveRun(at(2025, 3, 1, 9));
    const ArchivedFigures figures = ArchivedFigures::current();
    ASSERT_TRUE(figures.isCurrent());
    std::vector<double> totals;
    for (const ArchivedSale &s : figures.salesOfMonths(QDate(2025, 1, 1), QDate(2025, 2, 28))) totals.push_back(s.total);
    EXPECT_EQ(totals, std::vector<double>({3.0, 4.0}));
}

TEST_F(ArchivedFiguresTest, ADaysArchivedTotalComesFromTheFiguresAsTheArchiveWouldGiveIt) {
    setStoreHours("18:00", "02:00"); // the archive counts by calendar day and creation time
    store(DB::bills(), billAt(at(2025, 2, 5, 1, 30), 0.1));
    store(DB::bills(), billAt(at(2025, 2, 5, 23, 59), 0.2));
    store(DB::bills(), billAt(at(2025, 2, 6, 0, 0), 4.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    // As doubles, 0.1 + 0.2 is 0.30000000000000004, so equality with 0.3 shows the day total is
    // summed in decimals; the 01:30 bill counts to Feb 5, its calendar day, not to Feb 4's
    // business day.
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 5, 15))), 0.3); // exact decimals
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 6, 15))), 4.0);
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName)); // answered without opening it

    putArchived(billAt(at(2025, 2, 5, 12), 1.0)); // from now on the archive answers
    // After the stray bill the box answers, giving 0.1 + 0.2 + 1.0 = 1.3 for Feb 5.
    EXPECT_EQ(wait(SalesArchiver::getOlderSalesForDate(at(2025, 2, 5, 15))), 1.3);
}

// No store hours are set, so the 23:59 bill on Jan 31 stays in January and the one at 00:00 on Feb
// 1 opens February.
TEST_F(ArchivedFiguresTest, AnArchivedMonthsBillsAreLookedUpByTheFiguresNewestFirst) {
    const BillModel jan = store(DB::bills(), billAt(at(2025, 1, 31, 23, 59), 1.0));
    const BillModel first = store(DB::bills(), billAt(at(2025, 2, 1, 0, 0), 2.0));
    const BillModel late = store(DB::bills(), billAt(at(2025, 2, 27, 8), 3.0));
    const BillModel mid = store(DB::bills(), billAt(at(2025, 2, 14, 8), 4.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
    archiveRun(at(2025, 3, 2, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    auto ids = [](const std::vector<BillModel> &bills) {
        QStringList out;
        for (const BillModel &b : bills) out << b.id;
        return out;
    };
    // Newest first: late on the 27th, mid on the 14th, first on the 1st, whatever order they were
    // stored in.
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 2, 10)))), QStringList({late.id, mid.id, first.id}));
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 1, 10)))), QStringList({jan.id}));

    const BillModel stray = billAt(at(2025, 2, 20, 8), 5.0);
    putArchived(stray); // the figures no longer match: the archive is scanned
    // The stray bill of the 20th lands between late and mid, which shows the scanned box keeps the
    // same newest-first order.
    EXPECT_EQ(ids(wait(SalesArchiver::getOlderSalesForMonth(at(2025, 2, 10)))), QStringList({late.id, stray.id, mid.id, first.id}));
}

// A bill with tax on its lines, so the VAT report has more than zeros to compare.
BillModel taxedBillAt(const QDateTime &created, int n) {
    // The fixed clock makes the bill's creation time `created`. Through n, the lines vary price,
    // tax and quantity, every odd n gives Cake a line discount, and each n divisible by four gives
    // an overall discount of 1.0.
    ScopedFixedClock clock(created);
    std::vector<BillItemModel> lines{receiptLine("Tea", 1.1 + n * 0.37, 0.055 + n * 0.0185, 1.0 + n % 3),
                                     receiptLine("Cake", 2.3, 0.115, 2.0, n % 2 ? 0.25 : 0.0)};
    return BillModel::create({.billNo = "10000" + QString::number(30000 + n),
                              .cashierId = std::nullopt,
                              .customerId = std::nullopt,
                              .customerName = std::nullopt,
                              .deliveryPersonId = std::nullopt,
                              .deliveryType = DeliveryType::inShop,
                              .discountOverall = n % 4 ? 0.0 : 1.0,
                              .items = std::move(lines),
                              .paidAmount = 0.0,
                              .paymentMethod = PaymentMethod::cash,
                              .tenderAmount = 0.0});
}

// Bills get raw creation texts and are archived under UTC, then read in two other zones. Listings,
// VAT reports, day totals and the overview must match a box read made in that zone.
TEST_F(ArchivedFiguresTest, FiguresFormedInOneZoneAnswerAsAReadOfTheArchiveInAnyOther) {
    // Stored times are local text: in another zone each names that zone's reading of the clock.
    const char *texts[] = {
        "2025-10-31T23:30:00.000", "2025-11-01T00:00:00.000", "2025-11-01T00:30:00.000",
        "2025-11-15T12:00:00.000", "2025-11-30T22:59:59.999", "2025-11-30T23:56:00.000",
        "2025-11-30T23:59:59.500",
        "2025-11-30T23:30:00Z",      // a zone designator: its local day follows the zone of the read
        "2025-11-01T00:30:00+02:00", // October in UTC and in Berlin, November further east
        "2025-11-30 18:00",          // not the form this program writes
    };
    // Ids of the two bills in the last minutes of Nov 30; however the zone shifts other times,
    // they must still be listed in November.
    QStringList lastOfNovember;
    {
        ScopedTimeZone utc("UTC");
        for (int n = 0; n < int(std::size(texts)); ++n) {
            const BillModel bill = taxedBillAt(at(2025, 11, 10), n);
            kevra::Map stored = bill.toMap();
            // Overwrites the creation time with the raw text, so the box holds exactly the given
            // form, including ones this program does not write.
            stored.insert(Value("createdAt"), Value(texts[n]));
            wait(DB::bills().put(bill.id, Value(stored)));
            if (QString(texts[n]).startsWith("2025-11-30T23:5")) lastOfNovember << bill.id;
        }
        wait(DB::main().put("lastArchivedMonth", Value("2025-11")));
        archiveRun(at(2025, 12, 1, 9));
        // Every text falls in October or November under UTC, so the run empties the bills box.
        ASSERT_EQ(DB::bills().length(), 0u);
    }
    // Compares the two reports byte for byte, so each amount must agree to the bit, not merely
    // within rounding.
    const auto sameVat = [](const VATReportData &a, const VATReportData &b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const char *zone : {"Europe/Berlin", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        // Both the zone and the clock are set for the read, so the figures formed under UTC are
        // judged against a box read in this zone.
        ScopedTimeZone tz(zone);
        ScopedFixedClock clock(at(2025, 12, 1, 9));
        const ArchivedFigures figures = ArchivedFigures::current();
        ASSERT_TRUE(figures.isCurrent());
        for (const QDateTime &month : {at(2025, 10, 10), at(2025, 11, 10)}) {
            SCOPED_TRACE(month.toString("yyyy-MM").toStdString());
            const Listed rows = listMonth(month);
            // The month comes from the figures alone, without the box being opened.
            EXPECT_TRUE(rows.withoutArchive);
            EXPECT_EQ(rows.values, fromTheArchive([&] { return listMonth(month).values; }));
            kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
            // The same month's VAT report from the figures and from the open box.
            EXPECT_TRUE(sameVat(VATCalculations::getMonthlyVATReport(2025, month.date().month(), figures),
                                VATCalculations::getMonthlyVATReport(2025, month.date().month(), box.get())));
            wait(SalesArchiver::releaseArchive());
            settle();
        }
        QStringList novemberIds;
        for (const Value &v : listMonth(at(2025, 11, 10)).values) novemberIds << BillDB::readBill(v).id;
        for (const QString &id : lastOfNovember) EXPECT_TRUE(novemberIds.contains(id)) << id.toStdString();
        // Days on both sides of the month change, where a zone's reading of a text can move a bill
        // between days.
        for (const QDateTime &day : {at(2025, 10, 31), at(2025, 11, 1), at(2025, 11, 15), at(2025, 11, 30)}) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            const double fromFigures = wait(SalesArchiver::getOlderSalesForDate(day));
            EXPECT_EQ(fromFigures, fromTheArchive([&] { return wait(SalesArchiver::getOlderSalesForDate(day)); }));
        }
        ReportsDB withFigures = ReportsDB::current(nullptr, &figures);
        kevra::BoxPtr box = wait(SalesArchiver::acquireArchive());
        ReportsDB withArchive = ReportsDB::current(box.get());
        const QString expected = overview(withArchive);
        EXPECT_EQ(overview(withFigures), expected);
        // The last-month figure must not be zero, so the overview compares real archived sales.
        EXPECT_FALSE(expected.contains("last=0 ")) << expected.toStdString();
        wait(SalesArchiver::releaseArchive());
        settle();
    }
}

TEST_F(ArchivedFiguresTest, OnlyTheOwnerMayReadTheFiguresAsWithTheBoxFiles) {
    // Masks the mode to its permission bits, so file-type bits do not enter the comparison.
    const auto mode = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    store(DB::bills(), billAt(at(2025, 1, 10), 3.0));
    wait(DB::main().put("lastArchivedMonth", Value("2025-1")));
    archiveRun(at(2025, 2, 1, 9));
    const ArchivedFigures figures = ArchivedFigures::current();
    const QDir folder(figures.folder());
    EXPECT_EQ(mode(figures.archivePath()), 0600u); // as every box file
    EXPECT_EQ(mode(folder.path()), 0700u);
    // After one run the folder holds January's month file and the stamp.
    ASSERT_EQ(folder.entryList(QDir::Files).size(), 2); // January and the stamp
    for (const QString &name : folder.entryList(QDir::Files)) EXPECT_EQ(mode(folder.filePath(name)), 0600u) << name.toStdString();

    // Left open to everyone by an earlier version: the next run's write closes them again, the
    // month it does not form again included.
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    // Loosens every file as well as the folder, to check that the next run tightens the ones it
    // does not write again.
    for (const QString &name : folder.entryList(QDir::Files)) ::chmod(QFile::encodeName(folder.filePath(name)).constData(), 0644);
    store(DB::bills(), billAt(at(2025, 2, 10), 4.0));
    archiveRun(at(2025, 3, 1, 9));
    EXPECT_EQ(mode(folder.path()), 0700u);
    // January, February and the stamp; every file is back at 0600 and the folder at 0700.
    ASSERT_EQ(folder.entryList(QDir::Files).size(), 3);
    for (const QString &name : folder.entryList(QDir::Files)) EXPECT_EQ(mode(folder.filePath(name)), 0600u) << name.toStdString();
}

// Figures formed from a box name the frame of each bill stored under its own id; a bill stored
// under another key has a place only where its id's frame holds this very value.
TEST_F(ArchivedFiguresTest, FormedFiguresNameTheFrameOfEachBillStoredUnderItsId) {
    // A box of its own, so the offsets checked are those of frames in this box alone.
    kevra::BoxPtr box = wait(engine.openBox("formedplaces"));
    const BillModel own = store(*box, billAt(at(2025, 2, 3, 10), 4.0));
    const BillModel shared = store(*box, billAt(at(2025, 2, 4, 10), 5.0));
    const Value sharedValue = box->get(kevra::Key(shared.id));
    wait(box->put(kevra::Key("zz-copy"), sharedValue));                  // this very value again
    // This bill is stored under a key that is not its id, and no value is stored under its id.
    wait(box->put(kevra::Key("zz-other"), billAt(at(2025, 2, 5, 10), 6.0).toMap())); // its id holds nothing
    // The same places are expected whether every month is formed or only the months listed.
    for (const bool onlyFebruary : {false, true}) {
        SCOPED_TRACE(onlyFebruary ? "February alone" : "every month");
        std::optional<std::vector<QDate>> months;
        if (onlyFebruary) months = std::vector<QDate>{QDate(2025, 2, 1)};
        const ArchivedFigures::Formed formed = ArchivedFigures::form(*box, months);
        ASSERT_EQ(formed.months.size(), 1u);
        const std::vector<ArchivedSale> &sales = formed.months.front().second;
        // Four sales: own, shared, the copy of shared under zz-copy, and the bill under zz-other,
        // all in February.
        ASSERT_EQ(sales.size(), 4u);
        std::map<QString, std::vector<qint64>> offsets;
        for (const ArchivedSale &s : sales) offsets[s.id].push_back(s.frameOffset);
        // The frame offset of the value stored under the id, in the box file.
        const auto placeOf = [&](const QString &id) { return box->placeOf(kevra::Key(id), box->get(kevra::Key(id)))->offset; };
        EXPECT_EQ(offsets[own.id], std::vector<qint64>{placeOf(own.id)});
        // The copy holds the very value stored under shared's id, so both sales take that one
        // frame's offset.
        EXPECT_EQ(offsets[shared.id], std::vector<qint64>(2, placeOf(shared.id)));
        ASSERT_EQ(offsets.size(), 3u);
        for (const auto &[id, at] : offsets) {
            if (id == own.id || id == shared.id) continue;
            // The bill under zz-other has nothing stored under its id, so its place is -1, meaning
            // not known.
            EXPECT_EQ(at, std::vector<qint64>{-1});
        }
    }
    wait(box->close());
}

// An archived month's bills as the Sales tab lists them: read from their frames in the archive file
// while the figures match it, and from the archive box otherwise.
class ArchivedFramesTest : public ArchivedFiguresTest {
protected:
    // One bill at Jan 31 23:59 and fourteen on February's odd days at hour 8 + day % 5, totalling
    // 2 + day; day 1 gives 09:00 and day 27 gives 10:00, the bounds checked below.
    void SetUp() override {
        ArchivedFiguresTest::SetUp();
        store(DB::bills(), billAt(at(2025, 1, 31, 23, 59), 1.0));
        for (int day = 1; day <= 27; day += 2) store(DB::bills(), billAt(at(2025, 2, day, 8 + day % 5), 2.0 + day));
        wait(DB::main().put("lastArchivedMonth", Value("2025-2")));
        archiveRun(at(2025, 3, 2, 9));
        ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    }
    // Any day of February names the month.
    Listed listFebruary() { return listMonth(at(2025, 2, 10)); }
    // What the archive box itself lists for the month, with the figures out of play.
    std::vector<Value> listedByTheArchive() {
        const Listed listed = fromTheArchive([&] { return listFebruary(); });
        EXPECT_FALSE(listed.withoutArchive);
        return listed.values;
    }
    // Rewrites February's month file with the sales changed by `change`; the stamp stays current.
    void rewriteFebruary(const std::function<void(std::vector<ArchivedSale> &)> &change) {
        const ArchivedFigures figures = ArchivedFigures::current();
        // The same month as both bounds gives February's sales alone.
        std::vector<ArchivedSale> sales = figures.salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 1));
        change(sales);
        ArchivedFigures::Formed formed;
        formed.months.emplace_back(QDate(2025, 2, 1), std::move(sales));
        figures.write(formed);
        ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    }
};

TEST_F(ArchivedFramesTest, WhileTheFiguresMatchTheMonthIsReadFromTheArchiveFileAsTheBoxWouldList) {
    const Listed fromFrames = listFebruary();
    EXPECT_TRUE(fromFrames.withoutArchive);
    EXPECT_FALSE(engine.isBoxOpen(SalesArchiver::kArchiveBoxName));
    // Fourteen February bills; January's bill is in another month.
    ASSERT_EQ(fromFrames.values.size(), 14u);
    EXPECT_EQ(fromFrames.values, listedByTheArchive());
    // Newest first, and each one reads as a whole bill.
    EXPECT_EQ(BillDB::readBill(fromFrames.values.front()).createdAt, at(2025, 2, 27, 10));
    EXPECT_EQ(BillDB::readBill(fromFrames.values.back()).createdAt, at(2025, 2, 1, 9));

    putArchived(billAt(at(2025, 2, 20, 8), 5.0)); // written elsewhere: the box answers again
    const Listed afterward = listFebruary();
    EXPECT_FALSE(afterward.withoutArchive);
    // The stray bill brings the box listing to fifteen.
    EXPECT_EQ(afterward.values.size(), 15u);
}

TEST_F(ArchivedFramesTest, PlacesThatDoNotLeadToTheBillsFrameSendTheReadToTheArchive) {
    const std::vector<Value> expected = listedByTheArchive();
    const struct {
        const char *what;
        std::function<void(std::vector<ArchivedSale> &)> change;
    } cases[] = {
        {"two places swapped", [](std::vector<ArchivedSale> &s) { std::swap(s[0].frameOffset, s[1].frameOffset); }},
        {"a length one short", [](std::vector<ArchivedSale> &s) { s[3].frameLength -= 1; }},
        {"a place past the end of the file", [](std::vector<ArchivedSale> &s) { s.back().frameOffset += 1 << 30; }},
        {"a place inside a frame", [](std::vector<ArchivedSale> &s) { s[2].frameOffset += 4; }},
        {"a place not known", [](std::vector<ArchivedSale> &s) { s[5].frameOffset = -1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the change, so the intact places can be written back after the case.
        const std::vector<ArchivedSale> kept = ArchivedFigures::current().salesOfMonths(QDate(2025, 2, 1), QDate(2025, 2, 1));
        rewriteFebruary(c.change);
        const Listed listed = listFebruary();
        EXPECT_FALSE(listed.withoutArchive);
        EXPECT_EQ(listed.values, expected);
        // Restores the intact places, so each case starts from matching figures.
        rewriteFebruary([&](std::vector<ArchivedSale> &s) { s = kept; });
    }
    // With every place restored, the frames answer again.
    EXPECT_TRUE(listFebruary().withoutArchive);
}

TEST_F(ArchivedFramesTest, FiguresOfAnOlderLayoutAreListedThroughTheArchiveUntilTheNextRunFormsThemAgain) {
    const std::vector<Value> expected = listedByTheArchive();
    // The stamp as figures of the layout before this one wrote it: the same archive file.
    const QString stampPath = QDir(ArchivedFigures::current().folder()).filePath("stamp");
    QFile stamp(stampPath);
    ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
    QByteArray text = stamp.readAll();
    // The test takes the stamp's first character as the figures' layout number and lowers it from
    // 3 to 2.
    ASSERT_TRUE(text.startsWith("3 "));
    text[0] = '2';
    stamp.seek(0);
    stamp.write(text);
    stamp.close();

    EXPECT_FALSE(ArchivedFigures::current().isCurrent());
    const Listed older = listFebruary();
    EXPECT_FALSE(older.withoutArchive);
    EXPECT_EQ(older.values, expected);

    store(DB::bills(), billAt(at(2025, 3, 5), 4.0));
    // This run forms the figures again in the current layout, so frames answer again with the same
    // listing.
    archiveRun(at(2025, 4, 1, 9));
    ASSERT_TRUE(ArchivedFigures::current().isCurrent());
    const Listed formedAgain = listFebruary();
    EXPECT_TRUE(formedAgain.withoutArchive);
    EXPECT_EQ(formedAgain.values, expected);
}
