#include "services/xlsx/workbook_reader.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/package.h"
#include "services/xlsx/sheet_readers.h"

namespace tillora::xlsx {

namespace {

// Walks the elements of a document; f sees each start element. An f that returns bool stops the
// walk by returning false.
template <typename F>
void eachStart(QXmlStreamReader &xml, F &&f) {
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if constexpr (std::is_same_v<decltype(f()), bool>) {
            if (!f()) return;
        } else {
            f();
        }
    }
}

// The shared strings, or only the first `wanted` of them.
std::vector<QString> readSharedStrings(Package &package, const QString &part, int64_t wanted = kMaxCells) {
    std::vector<QString> strings;
    const QByteArray bytes = package.read(part);
    refuseDocumentType(bytes, part);
    QXmlStreamReader xml(bytes);
    eachStart(xml, [&] {
        if (xml.name() == u"sst") {
            // The count is the writer's word; no more entries fit the part than "<si/>" would.
            bool ok = false;
            const qint64 unique = xml.attributes().value(QLatin1String("uniqueCount")).toLongLong(&ok);
            if (ok && unique > 0)
                strings.reserve(size_t(std::min<qint64>({unique, wanted, kMaxCells, bytes.size() / 5})));
        } else if (xml.name() == u"si") {
            if (int64_t(strings.size()) >= kMaxCells) failTooLarge();
            strings.push_back(decodeEscapes(richText(xml)));
            if (int64_t(strings.size()) >= wanted) return false;
        }
        return true;
    });
    throwIfBad(xml, part);
    return strings;
}

// Per cell style index: whether its number format is a date.
std::vector<bool> readDateStyles(Package &package, const QString &part) {
    QHash<int, QString> codes;
    std::vector<bool> dateStyle;
    const QByteArray bytes = package.read(part);
    refuseDocumentType(bytes, part);
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto a = xml.attributes();
            if (xml.name() == u"numFmt") codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == u"cellXfs") inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                dateStyle.push_back(isDateFormat(id, codes.value(id)));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    throwIfBad(xml, part);
    return dateStyle;
}

// Where a workbook keeps its sheets and what their cells are read against.
struct Layout {
    struct Entry {
        QString name;
        QString part;
    };
    std::vector<Entry> entries; // worksheets in workbook order
    QString sharedStringsPart;  // empty when there is none
    SheetContext ctx;           // without the shared strings
};

Layout readLayout(Package &package) {
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &rel : readRelationships(package, QString())) {
        if (hasType(rel.type, u"officeDocument")) workbookPart = rel.target;
    }
    if (!package.contains(workbookPart)) failDamaged(QStringLiteral("it holds no workbook"));
    const auto rels = readRelationships(package, workbookPart);

    Layout layout;
    for (const Relationship &rel : rels) {
        if (hasType(rel.type, u"sharedStrings") && package.contains(rel.target))
            layout.sharedStringsPart = rel.target;
        else if (hasType(rel.type, u"styles") && package.contains(rel.target))
            layout.ctx.dateStyles = readDateStyles(package, rel.target);
    }

    const QByteArray workbookXml = package.read(workbookPart);
    refuseDocumentType(workbookXml, workbookPart);
    QXmlStreamReader xml(workbookXml);
    eachStart(xml, [&] {
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QLatin1String("date1904"));
            layout.ctx.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            // The relationship id is r:id in either namespace.
            QString id;
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) id = attr.value().toString();
            const auto rel = rels.constFind(id);
            // Chart sheets and dialog sheets hold no cells.
            if (rel == rels.constEnd() || !hasType(rel->type, u"worksheet")) return;
            layout.entries.push_back({a.value(QLatin1String("name")).toString(), rel->target});
        }
    });
    throwIfBad(xml, workbookPart);
    return layout;
}

// A cell of a header row as written: decoded once the shared strings it needs are read.
struct RawCell {
    int column;
    QString type;
    QString value;
    int style;
};

// The cells of the first row that holds a cell, with that row's index (-1 when the part holds no
// cell). Reads the part only that far.
std::pair<int, std::vector<RawCell>> firstRowWithCells(const QByteArray &bytes, const QString &part) {
    refuseDocumentType(bytes, part);
    QXmlStreamReader xml(bytes);
    int row = -1, column = -1;
    bool inRow = false;
    std::vector<RawCell> cells;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            if (!cells.empty()) break;
            inRow = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int n = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && n >= 1 && n <= kMaxRows ? n - 1 : row + 1;
            inRow = true;
            column = -1;
        } else if (inRow && xml.name() == u"c") {
            const auto a = xml.attributes();
            const auto ref = a.value(QLatin1String("r"));
            column = ref.isEmpty() ? column + 1 : columnOf(ref);
            if (column < 0 || column >= kMaxColumns) failDamaged(QStringLiteral("a cell lies outside the sheet"));
            RawCell cell{column, a.value(QLatin1String("t")).toString(),
                         {}, a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1};
            bool hasValue = false;
            while (!xml.atEnd()) {
                const auto inner = xml.readNext();
                if (inner == QXmlStreamReader::StartElement) {
                    if (xml.name() == u"v") {
                        cell.value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        cell.value = richText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (inner == QXmlStreamReader::EndElement) {
                    break;
                }
            }
            if (hasValue) cells.push_back(std::move(cell));
        }
    }
    if (xml.hasError() && cells.empty()) throwIfBad(xml, part);
    return {cells.empty() ? -1 : row, std::move(cells)};
}

} // namespace

Workbook readWorkbook(const QByteArray &bytes) {
    if (bytes.size() > kMaxFileBytes) failTooLarge();
    Package package(bytes);
    Layout layout = readLayout(package);
    SheetContext &ctx = layout.ctx;
    if (!layout.sharedStringsPart.isEmpty())
        ctx.sharedStrings = readSharedStrings(package, layout.sharedStringsPart);

    Workbook workbook;
    workbook.sheets.reserve(layout.entries.size());
    for (const Layout::Entry &e : layout.entries) {
        workbook.sheets.push_back(readSheet(package.read(e.part), e.name, e.part, ctx));
        ctx.cellsLeft -= int64_t(workbook.sheets.back().cellCount());
    }
    return workbook;
}

HeaderRow readHeaderRow(const QByteArray &bytes) {
    if (bytes.size() > kMaxFileBytes) failTooLarge();
    Package package(bytes);
    Layout layout = readLayout(package);
    HeaderRow header;
    for (const Layout::Entry &e : layout.entries) {
        ++header.sheetsRead;
        auto [row, raw] = firstRowWithCells(package.read(e.part), e.part);
        if (row < 0) continue;
        header.rowsRead = 1;
        header.sheet = e.name;
        // Cells below row 1: the sheet's header row is there, and empty.
        if (row > 0) return header;
        int64_t wanted = 0;
        for (const RawCell &c : raw)
            if (c.type == u"s") wanted = std::max<int64_t>(wanted, c.value.toLongLong() + 1);
        if (wanted > 0 && !layout.sharedStringsPart.isEmpty())
            layout.ctx.sharedStrings = readSharedStrings(package, layout.sharedStringsPart, wanted);
        header.sharedStringsRead = int64_t(layout.ctx.sharedStrings.size());
        std::stable_sort(raw.begin(), raw.end(), [](const RawCell &a, const RawCell &b) { return a.column < b.column; });
        for (const RawCell &c : raw) {
            QString text = cellText(c.type.isEmpty() ? QStringView(u"n") : QStringView(c.type), c.value, c.style,
                                    layout.ctx, e.part);
            // A later cell at a taken position replaces the earlier one, as in a whole read.
            if (!header.cells.empty() && header.cells.back().column == c.column)
                header.cells.back().text = std::move(text);
            else
                header.cells.push_back({c.column, std::move(text)});
        }
        return header;
    }
    return header;
}

namespace {
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    if (file.size() > kMaxFileBytes) failTooLarge();
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) fail(file.errorString());
    if (bytes.size() > kMaxFileBytes) failTooLarge(); // grew while we read
    return bytes;
}
} // namespace

Workbook readWorkbookFile(const QString &path) { return readWorkbook(readFile(path)); }

HeaderRow readHeaderRowFile(const QString &path) { return readHeaderRow(readFile(path)); }

} // namespace tillora::xlsx
