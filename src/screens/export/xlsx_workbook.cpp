#include "screens/export/xlsx_workbook.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include "kevra/parallel.h"

namespace tillora {

namespace {

[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// libxlsxwriter writes its zip through minizip, and QuaZip (the import's reader) exports the same
// function names from its own changed copy. Linked into one process, libxlsxwriter's calls land in
// QuaZip's copy and crash. So the writer is loaded on its own, with its calls bound to its own
// minizip first (RTLD_DEEPBIND), and reached through these pointers.
struct XlsxWriterApi {
    decltype(&workbook_new_opt) workbookNewOpt = nullptr;
    decltype(&workbook_add_worksheet) workbookAddWorksheet = nullptr;
    decltype(&workbook_close) workbookClose = nullptr;
    decltype(&worksheet_write_string) worksheetWriteString = nullptr;
    decltype(&worksheet_write_number) worksheetWriteNumber = nullptr;
    decltype(&lxw_strerror) strerror = nullptr;
    QString loadError;

    XlsxWriterApi() {
        void *library = nullptr;
        for (const char *name : {"libxlsxwriter.so.4", "libxlsxwriter.so"}) {
            library = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
            if (library) break;
        }
        if (!library) {
            loadError = QStringLiteral("libxlsxwriter could not be loaded: ") + QString::fromLocal8Bit(dlerror());
            return;
        }
        auto symbol = [&](auto &pointer, const char *name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(library, name));
            if (!pointer && loadError.isEmpty()) loadError = QStringLiteral("libxlsxwriter has no ") + QString::fromLatin1(name);
        };
        symbol(workbookNewOpt, "workbook_new_opt");
        symbol(workbookAddWorksheet, "workbook_add_worksheet");
        symbol(workbookClose, "workbook_close");
        symbol(worksheetWriteString, "worksheet_write_string");
        symbol(worksheetWriteNumber, "worksheet_write_number");
        symbol(strerror, "lxw_strerror");
    }

    // Loaded once, on the first export; throws when the library is missing.
    static const XlsxWriterApi &get() {
        static const XlsxWriterApi api;
        if (!api.loadError.isEmpty()) fail(api.loadError);
        return api;
    }
};

void check(lxw_error error, const QString &what) {
    if (error != LXW_NO_ERROR) fail(what + QStringLiteral(": ") + QString::fromUtf8(XlsxWriterApi::get().strerror(error)));
}

// Owns the libxlsxwriter workbook until it is closed.
struct LxwWorkbook {
    lxw_workbook *book = nullptr;
    ~LxwWorkbook() {
        if (book) XlsxWriterApi::get().workbookClose(book); // an abandoned write; its error no longer matters
    }
    lxw_error close() {
        lxw_workbook *b = book;
        book = nullptr;
        return XlsxWriterApi::get().workbookClose(b);
    }
};

// The UTF-8 of every non-empty text of a run of rows, in cell order, each ended by a NUL.
struct EncodedTexts {
    std::string bytes;
    std::vector<size_t> starts;
};

void writeSheet(lxw_worksheet *sheet, const std::vector<XlsxWorkbook::Row> &rows) {
    // The library's calls run on one thread; the texts are encoded for them on several first.
    std::vector<EncodedTexts> shares(kevra::sharesFor(rows.size(), 4000));
    kevra::runShares(unsigned(shares.size()), rows.size(), [&](unsigned w, size_t from, size_t to) {
        EncodedTexts &out = shares[w];
        for (size_t r = from; r < to; ++r)
            for (const XlsxWorkbook::Cell &cell : rows[r])
                if (const QString *s = std::get_if<QString>(&cell); s && !s->isEmpty()) {
                    out.starts.push_back(out.bytes.size());
                    const QByteArray utf8 = s->toUtf8();
                    out.bytes.append(utf8.constData(), size_t(utf8.size()));
                    out.bytes.push_back('\0');
                }
    });

    const XlsxWriterApi &api = XlsxWriterApi::get();
    size_t share = 0, text = 0;
    size_t shareEnd = shares.empty() ? 0 : rows.size() / shares.size();
    for (size_t r = 0; r < rows.size(); ++r) {
        while (r >= shareEnd) { // the shares split the rows exactly as runShares does
            ++share;
            text = 0;
            shareEnd = rows.size() * (share + 1) / shares.size();
        }
        const auto row = lxw_row_t(r);
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const auto col = lxw_col_t(c);
            const XlsxWorkbook::Cell &cell = rows[r][c];
            lxw_error error = LXW_NO_ERROR;
            if (const QString *s = std::get_if<QString>(&cell)) {
                if (s->isEmpty()) continue; // an empty text is an empty cell
                const EncodedTexts &texts = shares[share];
                error = api.worksheetWriteString(sheet, row, col, texts.bytes.data() + texts.starts[text++], nullptr);
            } else if (const double *d = std::get_if<double>(&cell)) {
                error = api.worksheetWriteNumber(sheet, row, col, *d, nullptr);
            } else {
                error = api.worksheetWriteNumber(sheet, row, col, double(std::get<qint64>(cell)), nullptr);
            }
            check(error, QStringLiteral("Cannot write row %1").arg(r + 1));
        }
    }
}

} // namespace

XlsxWorkbook::XlsxWorkbook() { sheets_.push_back({QStringLiteral("Sheet1"), {}}); }

QStringList XlsxWorkbook::sheetNames() const {
    QStringList names;
    for (const Sheet &s : sheets_) names << s.name;
    return names;
}

void XlsxWorkbook::addSheet(const QString &name) {
    if (!find(name)) sheets_.push_back({name, {}});
}

void XlsxWorkbook::deleteSheet(const QString &name) {
    std::erase_if(sheets_, [&](const Sheet &s) { return s.name == name; });
}

XlsxWorkbook::Sheet *XlsxWorkbook::find(const QString &name) {
    for (Sheet &s : sheets_)
        if (s.name == name) return &s;
    return nullptr;
}

const XlsxWorkbook::Sheet *XlsxWorkbook::find(const QString &name) const {
    return const_cast<XlsxWorkbook *>(this)->find(name);
}

void XlsxWorkbook::appendRow(const QString &sheet, Row row) {
    Sheet *s = find(sheet);
    if (!s) throw std::invalid_argument("no sheet " + sheet.toStdString());
    s->rows.push_back(std::move(row));
}

const std::vector<XlsxWorkbook::Row> &XlsxWorkbook::rows(const QString &sheet) const {
    const Sheet *s = find(sheet);
    if (!s) throw std::invalid_argument("no sheet " + sheet.toStdString());
    return s->rows;
}

void XlsxWorkbook::save(const QString &path) const {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) fail(QStringLiteral("Cannot create the folder ") + folder);

    // The new workbook is made beside the target and then renamed over it, so a failed write
    // leaves an existing file as it was.
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!part.open()) fail(QStringLiteral("Cannot write to %1: %2").arg(folder, part.errorString()));
    part.close();
    const QByteArray partPath = QFile::encodeName(part.fileName());

    // Rows go out in order, so each sheet streams to disk instead of being held in memory.
    const XlsxWriterApi &api = XlsxWriterApi::get();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    LxwWorkbook book;
    book.book = api.workbookNewOpt(partPath.constData(), &options);
    if (!book.book) fail(QStringLiteral("Cannot create the workbook ") + path);
    for (const Sheet &s : sheets_) {
        lxw_worksheet *sheet = api.workbookAddWorksheet(book.book, s.name.toUtf8().constData());
        if (!sheet) fail(QStringLiteral("Cannot add the sheet ") + s.name);
        writeSheet(sheet, s.rows);
    }
    check(book.close(), QStringLiteral("Cannot write ") + path);

    std::error_code error;
    std::filesystem::rename(partPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData(), error);
    if (error) fail(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(error.message())));
    part.setAutoRemove(false);
}

} // namespace tillora
