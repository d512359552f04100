// Times the export of 100,000 bills to the sheet "Sales" against openpyxl writing the same rows in
// write-only mode, in the same run.
//
//   export_bench [--runs R] [--bills N]
//
// Ours: ExportLogic::exportSales end to end (reading and decoding the bills, sorting, building the
// rows, writing the file), with the save dialog answered at once. openpyxl: the same rows, read
// from a JSON file before its clock starts, appended to a write-only workbook and saved.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_bills.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "screens/export/export_logic.h"
#include "screens/export/save_file_chooser.h"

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

} // namespace

int main(int argc, char **argv) {
    cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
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

    const QString ours = dir.filePath("sales.xlsx");
    FixedPath chooser(ours);
    SaveFileChooser::install(&chooser);
    std::vector<double> oursMs;
    for (int r = 0; r < runs; ++r) {
        const auto start = Steady::now();
        const ExportLogic::Outcome outcome = kevra::await(ExportLogic::exportSales());
        oursMs.push_back(msSince(start));
        if (outcome) std::printf("export failed: %s\n", qPrintable(*outcome));
    }
    SaveFileChooser::install(nullptr);

    // The same rows for openpyxl, and where our time goes.
    auto step = Steady::now();
    std::vector<BillModel> bills = BillDB(DB::bills()).getAllBillsAsMap().values();
    const double readMs = msSince(step);
    step = Steady::now();
    const XlsxWorkbook book = ExportLogic::salesWorkbook(std::move(bills));
    const double rowsMs = msSince(step);
    step = Steady::now();
    book.save(dir.filePath("again.xlsx"));
    std::printf("  read %.1f ms, rows %.1f ms, file %.1f ms\n", readMs, rowsMs, msSince(step));
    QJsonArray rows;
    for (const XlsxWorkbook::Row &row : book.rows("Sales")) {
        QJsonArray cells;
        for (const XlsxWorkbook::Cell &cell : row) {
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
    std::vector<double> peerMs;
    for (int r = 0; r < runs; ++r) {
        QProcess python;
        python.start("/usr/bin/python3", {"-c", kOpenpyxl, json, dir.filePath("peer.xlsx")});
        python.waitForFinished(-1);
        if (python.exitCode() != 0) {
            std::printf("openpyxl failed: %s\n", python.readAllStandardError().constData());
            return 1;
        }
        peerMs.push_back(python.readAllStandardOutput().trimmed().toDouble());
    }
    const double a = median(oursMs), b = median(peerMs);
    std::printf("export of %d bills to \"Sales\": %.1f ms median of %d (file %.1f MB)\n", billCount, a, runs,
                QFileInfo(ours).size() / 1e6);
    std::printf("openpyxl write-only, same rows: %.1f ms median of %d\n", b, runs);
    std::printf("ratio: %.1fx faster  (target at least 5x)\n", b / a);
    DB::setEngine(nullptr);
    return 0;
}
