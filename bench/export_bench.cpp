// Times the export of 100,000 bills to the sheet "Sales" against openpyxl writing the same rows in
// write-only mode, in the same run.
//
//   export_bench [--runs R] [--bills N]
//
// Ours: ExportLogic::exportSales end to end (reading and decoding the bills, sorting, building the
// rows, writing the file), with the save dialog answered at once. openpyxl: the same rows, read
// from a JSON file before its clock starts, appended to a write-only workbook and saved.
//
// Then the page in a window: from the click on "Export Sales" to the "Exporting..." dialog
// painted (target under 100 ms), and the longest the UI thread went without serving a timer that
// ticks every 2 ms, from the click until the outcome shows (target under 50 ms).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_bills.h"
#include "bench_window.h"
#include "components/common/overlay_dialog.h"
#include "controllers/app_context.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/export_sheets.h"
#include "db/open_boxes.h"
#include "screens/export/export_data_addon.h"
#include "screens/export/export_logic.h"
#include "screens/export/save_file_chooser.h"
#include "kevra/box/kevra_impl.h"

using namespace tillora;
using namespace tillora::bench;

namespace {

class FixedPath : public SaveFileChooser {
public:
    explicit FixedPath(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseSavePath(const QString &, const QString &, const QString &) override { return path_; }
    bool confirmReplace(const QString &) override { return true; }

private:
    QString path_;
};

const char *kOpenpyxl = R"(
import json, sys, time, openpyxl
rows = json.load(open(sys.argv[1]))
start = time.perf_counter()
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Sales")
for r in rows:
    ws.append(r)
wb.save(sys.argv[2])
print((time.perf_counter() - start) * 1000)
)";

const char *kDeflate = R"(
import sys, time, zipfile, zlib
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml")
out = []
for level in (6, 1):
    best = None
    for _ in range(3):
        start = time.perf_counter()
        c = zlib.compressobj(level, zlib.DEFLATED, -15)
        size = len(c.compress(xml)) + len(c.flush())
        ms = (time.perf_counter() - start) * 1000
        best = ms if best is None else min(best, ms)
    out.append("level %d %.1f ms -> %.1f MB" % (level, best, size / 1e6))
print("sheet XML %.1f MB; deflate alone: %s" % (len(xml) / 1e6, ", ".join(out)))
)";

// The time of the first paint of the widgets of one name since arm().
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
    void arm() { painted_ = false; }
    bool painted() const { return painted_; }
    Steady::time_point at() const { return at_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->objectName() == name_) {
            painted_ = true;
            at_ = Steady::now();
        }
        return false;
    }

private:
    QString name_;
    bool painted_ = true;
    Steady::time_point at_;
};

// Clicks "Export Sales" on the page and waits for the outcome; gives the milliseconds to the
// painted dialog and the longest gap between ticks of a 2 ms timer.
std::pair<double, double> pageRun(ExportDataAddon &page, FirstPaint &paint) {
    double longest = 0;
    Steady::time_point last = Steady::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Steady::time_point now = Steady::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    ticker.start(2);
    paint.arm();
    const Steady::time_point click = Steady::now();
    last = click;
    page.tiles()[2]->click();
    QPointer<OverlayDialog> progress = page.progressDialog();
    QEventLoop wait;
    if (progress) {
        QObject::connect(progress, &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const double toPaint =
        paint.painted() ? std::chrono::duration<double, std::milli>(paint.at() - click).count() : -1;
    return {toPaint, longest};
}

} // namespace

int main(int argc, char **argv) {
    cacheLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 3, billCount = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bills")) billCount = std::atoi(argv[i + 1]);
    }

    QTemporaryDir dir;
    kevra::KevraImpl engine;
    engine.init(dir.path());
    DB::setEngine(&engine);
    kevra::await(openAllBoxes(engine));
    std::printf("preparing %d bills...\n", billCount);
    const QDateTime from(QDate(2025, 3, 1), QTime(0, 0));
    fill(DB::bills(), billCount, from, from.addDays(28), 0);

    // The same rows for openpyxl, and where our time goes.
    auto step = Steady::now();
    std::vector<BillModel> bills = BillDB::getAllBillsAsMap().valueOrThrow().values();
    const double readMs = msSince(step);
    step = Steady::now();
    const xlsx::XlsxWorkbook book = ExportLogic::workbookOf(salesSheet(bills));
    bills.clear();
    const double rowsMs = msSince(step);
    step = Steady::now();
    book.save(dir.filePath("again.xlsx"));
    std::printf("  read %.1f ms, rows %.1f ms, file %.1f ms\n", readMs, rowsMs, msSince(step));
    QJsonArray rows;
    for (const xlsx::XlsxWorkbook::Row &row : book.rows("Sales")) {
        QJsonArray cells;
        for (const xlsx::XlsxWorkbook::Cell &cell : row) {
            if (const QString *s = std::get_if<QString>(&cell)) cells.append(*s);
            else if (const double *d = std::get_if<double>(&cell)) cells.append(*d);
            else cells.append(double(std::get<qint64>(cell)));
        }
        rows.append(cells);
    }
    const QString json = dir.filePath("rows.json");
    QFile file(json);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    file.close();

    // Ours and openpyxl take turns, so each pair meets the same load on this machine.
    const QString ours = dir.filePath("sales.xlsx");
    FixedPath chooser(ours);
    SaveFileChooser::install(&chooser);
    std::vector<double> oursMs, saveMs, peerMs, ratios, ceilings;
    for (int r = 0; r < runs; ++r) {
        const auto start = Steady::now();
        const ExportLogic::Outcome outcome = kevra::await(ExportLogic::exportSales());
        oursMs.push_back(msSince(start));
        if (outcome) std::printf("export failed: %s\n", qPrintable(*outcome));
        // The prepared rows saved alone (forming the sheet XML and zipping it): a floor for ours.
        const auto saveStart = Steady::now();
        book.save(dir.filePath("again.xlsx"));
        saveMs.push_back(msSince(saveStart));
        QProcess python;
        python.start("/usr/bin/python3", {"-c", kOpenpyxl, json, dir.filePath("peer.xlsx")});
        python.waitForFinished(-1);
        if (python.exitCode() != 0) {
            std::printf("openpyxl failed: %s\n", python.readAllStandardError().constData());
            return 1;
        }
        peerMs.push_back(python.readAllStandardOutput().trimmed().toDouble());
        ratios.push_back(peerMs.back() / oursMs.back());
        ceilings.push_back(peerMs.back() / saveMs.back());
        std::printf("  run %d: ours %.1f ms, save of the rows alone %.1f ms, openpyxl %.1f ms, %.1fx (save alone %.1fx)\n",
                    r + 1, oursMs.back(), saveMs.back(), peerMs.back(), ratios.back(), ceilings.back());
    }

    // The page in a window.
    std::vector<double> paintMs, blockedMs;
    {
        BenchWindow shown;
        RootNavigator *navigator = shown.navigator;
        auto *page = new ExportDataAddon;
        navigator->replaceAll(page);
        QCoreApplication::processEvents();
        FirstPaint paint(QStringLiteral("exportingText"));
        for (int r = 0; r < runs; ++r) {
            const auto [toPaint, blocked] = pageRun(*page, paint);
            paintMs.push_back(toPaint);
            blockedMs.push_back(blocked);
            std::printf("  page run %d: dialog painted %.1f ms after the click, UI thread blocked at most %.1f ms\n",
                        r + 1, toPaint, blocked);
        }
        AppContext::instance().reset();
    }
    SaveFileChooser::install(nullptr);

    // What deflating our sheet's XML alone costs, at zlib's default level and at level 1 (ours).
    QProcess deflate;
    deflate.start("/usr/bin/python3", {"-c", kDeflate, ours});
    deflate.waitForFinished(-1);
    std::printf("  %s\n", deflate.readAllStandardOutput().trimmed().constData());

    const auto worst = [](const std::vector<double> &v, bool high) {
        return high ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end());
    };
    std::printf("export of %d bills to \"Sales\": %.1f ms median of %d, worst %.1f (file %.1f MB)\n", billCount,
                median(oursMs), runs, worst(oursMs, true), QFileInfo(ours).size() / 1e6);
    std::printf("openpyxl write-only, same rows: %.1f ms median of %d, best %.1f\n", median(peerMs), runs,
                worst(peerMs, false));
    std::printf("ratio: %.1fx faster median of pairs, worst pair %.1fx  (target at least 5x)\n", median(ratios),
                worst(ratios, false));
    std::printf("save of the prepared rows alone: %.1f ms median, %.1fx median of pairs (the most any change\n"
                "  before the save can reach)\n",
                median(saveMs), median(ceilings));
    std::printf("click to \"Exporting...\" painted: %.1f ms median, worst %.1f  (target under 100 ms)\n",
                median(paintMs), worst(paintMs, true));
    std::printf("UI thread blocked at most: %.1f ms median of runs, worst %.1f  (target under 50 ms)\n",
                median(blockedMs), worst(blockedMs, true));
    DB::setEngine(nullptr);
    return 0;
}
