/*
 * Reads a worksheet part with QXmlStreamReader into a Sheet; readSheet falls back to it when the
 * scanner declines a part. parseSheet walks the start elements. It passes each row's r number and
 * each cell's column to a SheetBuilder, then hands the builder the text of the cell's v or is
 * child, or a shared-string reference for type "s". richText gathers the runs of an inline string.
 * Reader errors are raised only after the walk, and then finish yields the sheet.
 */
#include "services/xlsx/package.h"
#include "services/xlsx/sheet_readers.h"

namespace tillora::xlsx {

QString richText(QXmlStreamReader &xml) {
    QString out;
    int phonetic = 0;
    // Open elements inside the root; the root's own end element ends the text.
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t") {
                // readElementText consumes the t element's end as well.
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // A t inside an rPh is still read, so the reader moves past it, but its text is
                // dropped.
                if (phonetic == 0) out = out.isEmpty() ? t : out + t;
                continue;
            }
            ++depth;
            if (xml.name() == u"rPh") ++phonetic;
        } else if (token == QXmlStreamReader::EndElement) {
            // At depth 0 this is the si or is element's own end.
            if (depth == 0) break;
            --depth;
            if (xml.name() == u"rPh") --phonetic;
        }
    }
    return out;
}

Sheet parseSheet(const QByteArray &bytes, const QString &name, const QString &part, const SheetContext &ctx) {
    refuseDocumentType(bytes, part);
    SheetBuilder grid(name, part, ctx, bytes.size());
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView element = xml.name();
        if (element == u"row") {
            const auto r = xml.attributes().value(QLatin1String("r"));
            bool ok = false;
            // An absent r passes 0 with ok false, and so does a non-number, since toInt clears ok.
            const int n = r.isEmpty() ? 0 : r.toInt(&ok);
            grid.beginRow(n, ok);
        } else if (element == u"c") {
            const auto a = xml.attributes();
            const auto ref = a.value(QLatin1String("r"));
            grid.beginCell(ref.isEmpty() ? -1 : columnOf(ref));
            const QStringView type = a.value(QLatin1String("t"));
            // With no s attribute the style is -1; a non-numeric s gives 0 through toInt.
            const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1;
            QString value;
            bool hasValue = false;
            // The cell's children: v (value or cached formula result), is (inline string), f (ignored).
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (xml.name() == u"v") {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        value = richText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    // Each child is consumed whole, so the first end element met here is the c
                    // element's own.
                    break;
                }
            }
            // A cell without v or is has been begun but puts no text.
            if (!hasValue) continue;
            if (type == u"s") grid.putShared(sharedRef(value, ctx, part));
            else grid.put(cellText(type.isEmpty() ? QStringView(u"n") : type, value, style, ctx, part));
        }
    }
    throwIfBad(xml, part);
    return grid.finish();
}

} // namespace tillora::xlsx
