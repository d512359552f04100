#include "services/xlsx/workbook_reader.h"

#include <algorithm>

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/package.h"
#include "services/xlsx/sheet_readers.h"

namespace tillora::xlsx {

namespace {

// Walks every element of a document; f sees each start element.
template <typename F>
void eachStart(QXmlStreamReader &xml, F &&f) {
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) f();
    }
}

std::vector<QString> readSharedStrings(Package &package, const QString &part) {
    std::vector<QString> strings;
    const QByteArray bytes = package.read(part);
    refuseDocumentType(bytes, part);
    QXmlStreamReader xml(bytes);
    eachStart(xml, [&] {
        if (xml.name() == u"sst") {
            // The count is the writer's word; no more entries fit the part than "<si/>" would.
            bool ok = false;
            const qint64 unique = xml.attributes().value(QLatin1String("uniqueCount")).toLongLong(&ok);
            if (ok && unique > 0) strings.reserve(size_t(std::min<qint64>({unique, kMaxCells, bytes.size() / 5})));
        } else if (xml.name() == u"si") {
            if (int64_t(strings.size()) >= kMaxCells) failTooLarge();
            strings.push_back(decodeEscapes(richText(xml)));
        }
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

} // namespace

Workbook readWorkbook(const QByteArray &bytes) {
    if (bytes.size() > kMaxFileBytes) failTooLarge();
    Package package(bytes);

    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &rel : readRelationships(package, QString())) {
        if (hasType(rel.type, u"officeDocument")) workbookPart = rel.target;
    }
    if (!package.contains(workbookPart)) failDamaged(QStringLiteral("it holds no workbook"));
    const auto rels = readRelationships(package, workbookPart);

    SheetContext ctx;
    for (const Relationship &rel : rels) {
        if (hasType(rel.type, u"sharedStrings") && package.contains(rel.target))
            ctx.sharedStrings = readSharedStrings(package, rel.target);
        else if (hasType(rel.type, u"styles") && package.contains(rel.target))
            ctx.dateStyles = readDateStyles(package, rel.target);
    }

    struct Entry {
        QString name;
        QString part;
    };
    std::vector<Entry> entries;
    const QByteArray workbookXml = package.read(workbookPart);
    refuseDocumentType(workbookXml, workbookPart);
    QXmlStreamReader xml(workbookXml);
    eachStart(xml, [&] {
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QLatin1String("date1904"));
            ctx.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            // The relationship id is r:id in either namespace.
            QString id;
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) id = attr.value().toString();
            const auto rel = rels.constFind(id);
            // Chart sheets and dialog sheets hold no cells.
            if (rel == rels.constEnd() || !hasType(rel->type, u"worksheet")) return;
            entries.push_back({a.value(QLatin1String("name")).toString(), rel->target});
        }
    });
    throwIfBad(xml, workbookPart);

    Workbook workbook;
    workbook.sheets.reserve(entries.size());
    for (const Entry &e : entries) {
        workbook.sheets.push_back(readSheet(package.read(e.part), e.name, e.part, ctx));
        ctx.cellsLeft -= int64_t(workbook.sheets.back().cellCount());
    }
    return workbook;
}

Workbook readWorkbookFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    if (file.size() > kMaxFileBytes) failTooLarge();
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) fail(file.errorString());
    if (bytes.size() > kMaxFileBytes) failTooLarge(); // grew while we read
    return readWorkbook(bytes);
}

} // namespace tillora::xlsx
