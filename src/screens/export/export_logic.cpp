#include "screens/export/export_logic.h"

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include "db/category_db.h"
#include "db/dbs.h"
#include "db/export_sheets.h"
#include "db/product_db.h"
#include "kevra/future.h"
#include "screens/export/save_file_chooser.h"
#include "utils/clock.h"
#include "utils/date_pattern.h"
#include "utils/error_text.h"
#include "utils/future_flow.h"

namespace tillora {

namespace {

using Outcome = ExportLogic::Outcome;
// Runs one export: a throw before the file step and a failed save alike become
// "Error exporting <what>: <reason>".
template <typename F>
QFuture<Outcome> guarded(const QString &what, F &&run) {
    const QString prefix = QStringLiteral("Error exporting %1: ").arg(what);
    QFuture<Outcome> started;
    try {
        started = std::forward<F>(run)();
    } catch (...) {
        return kevra::readyFuture<Outcome>(prefix + errorText(std::current_exception()));
    }
    return started.then(QCoreApplication::instance(), [prefix](QFuture<Outcome> done) -> Outcome {
        try {
            return done.result();
        } catch (...) {
            return prefix + errorText(std::current_exception());
        }
    });
}

// Builds a workbook on a worker and saves it from the UI thread, where the save dialog must open.
// build must not touch a box: what it needs of one is read before.
QFuture<Outcome> buildThenSave(std::function<ExportSheet()> build, const QString &namePrefix) {
    using Built = std::shared_ptr<xlsx::XlsxWorkbook>;
    QFuture<Built> built = runOnWorker(ExportLogic::workers(), [build = std::move(build)]() -> Built {
        return std::make_shared<xlsx::XlsxWorkbook>(ExportLogic::workbookOf(build()));
    });
    return built
        .then(QCoreApplication::instance(),
              [namePrefix](QFuture<Built> done) {
                  // Moved out, so the rows are freed where the file is written, not here.
                  return ExportLogic::_saveExcel(std::move(*done.result()),
                                                 namePrefix + ExportLogic::_dateStr() + QStringLiteral(".xlsx"));
              })
        .unwrap();
}

} // namespace

QString ExportLogic::_dateStr() { return formatPattern(Clock::now(), QStringLiteral("yyyyMMdd_HHmm")); }

QString ExportLogic::withSuffix(const QString &path) {
    return path.endsWith(QLatin1String(".xlsx")) ? path : path + QStringLiteral(".xlsx");
}

xlsx::XlsxWorkbook ExportLogic::workbookOf(ExportSheet sheet) {
    xlsx::XlsxWorkbook book;
    book.addSheet(sheet.name);
    book.deleteSheet(QStringLiteral("Sheet1"));
    for (ExportSheet::Row &row : sheet.rows) book.appendRow(sheet.name, std::move(row));
    return book;
}

QFuture<Outcome> ExportLogic::exportSales() {
    return guarded(QStringLiteral("sales"), [] {
        // Only taking the values is a read of the box; decoding them is left to the worker.
        std::shared_ptr<const kevra::DetachedValues> stored = DB::bills().detachedValues();
        if (stored->size() == 0) return kevra::readyFuture<Outcome>(QStringLiteral("No sales to export"));
        return buildThenSave([stored] { return salesSheet(*stored); }, QStringLiteral("sales_"));
    });
}

QFuture<Outcome> ExportLogic::exportProducts() {
    return guarded(QStringLiteral("products"), [] {
        // A supermarket's catalogue takes long to decode: only its values are taken here.
        std::shared_ptr<const kevra::DetachedValues> products = DB::products().detachedValues();
        std::vector<Category> categories = CategoryDB::getAllCategories().valueOrThrow();
        if (products->size() == 0) return kevra::readyFuture<Outcome>(QStringLiteral("No products to export"));
        return buildThenSave([products, categories = std::move(categories)] {
            return productsSheet(ProductDB::readAll(*products), categories);
        }, QStringLiteral("products_"));
    });
}

QFuture<Outcome> ExportLogic::exportCategories() {
    return guarded(QStringLiteral("categories"), [] {
        std::vector<Category> categories = CategoryDB::getAllCategories().valueOrThrow();
        if (categories.empty()) return kevra::readyFuture<Outcome>(QStringLiteral("No categories to export"));
        return buildThenSave([categories = std::move(categories)] { return categoriesSheet(categories); },
                             QStringLiteral("categories_"));
    });
}

QThreadPool &ExportLogic::workers() {
    static QThreadPool pool;
    return pool;
}

QFuture<Outcome> ExportLogic::_saveExcel(xlsx::XlsxWorkbook workbook, const QString &fileName) {
    auto book = std::make_shared<xlsx::XlsxWorkbook>(std::move(workbook));
    // A large workbook takes a while to free: a cancelled one goes to a worker too.
    const auto cancelled = [&book] {
        workers().start([book = std::move(book)] {});
        return kevra::readyFuture<Outcome>(kCancelled);
    };
    SaveFileChooser &chooser = SaveFileChooser::current();
    const std::optional<QString> chosen =
        chooser.chooseSavePath(QStringLiteral("Save Excel File"), QStringLiteral("xlsx"), fileName);
    if (!chosen || chosen->isEmpty()) return cancelled();
    const QString path = withSuffix(*chosen);
    // The dialog asked about the path it answered; one we lengthened may name another file.
    if (path != *chosen && QFileInfo::exists(path) && !chooser.confirmReplace(path)) return cancelled();

    // The file work runs off the UI thread so the progress dialog keeps turning.
    return runOnWorker(workers(), [book = std::move(book), path] {
        book->save(path);
        return Outcome{};
    });
}

} // namespace tillora
