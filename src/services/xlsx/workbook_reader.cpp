#include "services/xlsx/workbook_reader.h"

#include <algorithm>
#include <optional>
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

// The shared strings, or only the first `wanted` of them, held as UTF-8 within maxBytes.
SharedStrings readSharedStrings(Package &package, const QString &part, int64_t wanted = kMaxCells,
                                int64_t maxBytes = kMaxHeldBytes) {
    const QByteArray bytes = package.read(part);
    SharedStrings strings;
    bool parsable = bytes.size() <= kMaxParsedPartBytes;
    try {
        scanSharedStrings(bytes, wanted, maxBytes, strings);
        return strings;
    } catch (const NotForScanner &) {
        if (!parsable) failTooLarge();
    } catch (const XlsxError &e) {
        // Past the caps, or damage: the parser words damage as always, in a part it can hold.
        if (!parsable || QByteArrayView(e.what()) == QByteArrayView(kTooLarge)) throw;
    }
    strings = SharedStrings();
    refuseDocumentType(bytes, part);
    QXmlStreamReader xml(bytes);
    eachStart(xml, [&] {
        if (xml.name() == u"si") {
            if (int64_t(strings.size()) >= kMaxCells) failTooLarge();
            strings.push_back(decodeEscapes(richText(xml)));
            if (strings.bytes() > maxBytes) failTooLarge();
            if (wanted < kMaxCells && int64_t(strings.size()) >= wanted) return false;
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
            const QString name = a.value(QLatin1String("name")).toString();
            // A sheet left out without a word would leave its rows out of an import.
            if (rel == rels.constEnd() || !package.contains(rel->target))
                failDamaged(QStringLiteral("sheet %1 has no part").arg(name));
            // Chart sheets and dialog sheets hold no cells.
            if (!hasType(rel->type, u"worksheet")) return;
            if (int(layout.entries.size()) >= kMaxSheets) failTooLarge();
            layout.entries.push_back({name, rel->target});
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

// The cells of the first row that holds a cell in a worksheet document, with that row's index (-1
// when it holds no cell).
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

// Walks a worksheet part piece by piece up to its first row that holds a cell, holding only the
// root and sheetData start tags and the row being looked at: white space, empty rows and whatever
// else comes first are passed over, so a part padded with 95 MB costs no more than its first row.
// That row is then read as a document of its own ("<worksheet ...><sheetData ...><row ...>...").
class FirstRowWalk {
public:
    enum class Outcome { more, found, noCells, notPlain };

    explicit FirstRowWalk(QString part) : part_(std::move(part)) {}

    // Takes the next piece of the part; more while it needs another.
    Outcome take(QByteArrayView piece) {
        buffer_.append(piece);
        const Outcome o = walk();
        if (o == Outcome::more) compact();
        return o;
    }
    std::vector<RawCell> &cells() { return cells_; }
    int row() const { return row_; }

private:
    // A row or a tag may take this much; more is refused as too large.
    static constexpr qsizetype kMaxHeld = 8 * 1024 * 1024;
    enum class Phase { prolog, root, sheetData, row };

    static QByteArrayView localName(QByteArrayView qname) {
        const qsizetype colon = qname.lastIndexOf(':');
        return colon < 0 ? qname : qname.sliced(colon + 1);
    }

    // The r attribute of a row start tag, as the parser reads it: a number, or none.
    static std::optional<int> rowNumber(QByteArrayView tag) {
        for (qsizetype i = 0; i + 2 < tag.size(); ++i) {
            const char before = tag[i];
            if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
            qsizetype j = i + 1;
            if (tag[j] != 'r') continue;
            ++j;
            while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t' || tag[j] == '\n' || tag[j] == '\r')) ++j;
            if (j >= tag.size() || tag[j] != '=') continue;
            ++j;
            while (j < tag.size() && (tag[j] == ' ' || tag[j] == '\t' || tag[j] == '\n' || tag[j] == '\r')) ++j;
            if (j >= tag.size() || (tag[j] != '"' && tag[j] != '\'')) return std::nullopt;
            const qsizetype close = tag.indexOf(tag[j], j + 1);
            if (close < 0) return std::nullopt;
            bool ok = false;
            const int n = QString::fromUtf8(tag.sliced(j + 1, close - j - 1)).trimmed().toInt(&ok);
            return ok ? std::optional<int>(n) : std::nullopt;
        }
        return std::nullopt;
    }

    void compact() {
        const qsizetype keep = phase_ == Phase::row ? rowStart_ : pos_;
        if (keep > (1 << 20)) {
            buffer_.remove(0, keep);
            pos_ -= keep;
            if (phase_ == Phase::row) {
                rowStart_ = 0;
                rowTagEnd_ -= keep;
            }
        }
        if (buffer_.size() - (phase_ == Phase::row ? rowStart_ : pos_) > kMaxHeld) failTooLarge();
    }

    // The end of the construct starting at pos_ (just past it), or -1 when it is not all here.
    qsizetype endOf(QByteArrayView close) const {
        const qsizetype at = buffer_.indexOf(close, pos_);
        return at < 0 ? -1 : at + close.size();
    }

    qsizetype tagEnd() const {
        char quote = 0;
        for (qsizetype i = pos_ + 1; i < buffer_.size(); ++i) {
            const char c = buffer_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return -1;
    }

    Outcome walk() {
        for (;;) {
            if (pos_ == 0 && phase_ == Phase::prolog && buffer_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
            if (phase_ == Phase::prolog && (buffer_.startsWith("\xFF\xFE") || buffer_.startsWith("\xFE\xFF")))
                return Outcome::notPlain;
            const qsizetype lt = buffer_.indexOf('<', pos_);
            if (lt < 0) {
                pos_ = buffer_.size();
                return Outcome::more;
            }
            pos_ = lt;
            const QByteArrayView at = QByteArrayView(buffer_).sliced(pos_);
            // "<!--" and "<![CDATA[" are told apart only once their first bytes are all here.
            if (at.size() < 2 || (at.startsWith("<!") && at.size() < 9)) return Outcome::more;
            if (at.startsWith("<?")) {
                const qsizetype end = endOf("?>");
                if (end < 0) return Outcome::more;
                const QByteArray pi = buffer_.mid(pos_, end - pos_).toLower();
                if (phase_ == Phase::prolog && pi.startsWith("<?xml") && pi.contains("encoding") &&
                    !pi.contains("utf-8") && !pi.contains("utf8"))
                    return Outcome::notPlain;
                pos_ = end;
                continue;
            }
            if (at.startsWith("<!--")) {
                const qsizetype end = endOf("-->");
                if (end < 0) return Outcome::more;
                pos_ = end;
                continue;
            }
            if (at.startsWith("<![CDATA[")) {
                if (phase_ != Phase::row) return Outcome::notPlain;
                const qsizetype end = endOf("]]>");
                if (end < 0) return Outcome::more;
                pos_ = end;
                continue;
            }
            if (at.startsWith("<!")) {
                if (phase_ == Phase::prolog)
                    failDamaged(QStringLiteral("%1 has a document type, which no workbook has").arg(part_));
                return Outcome::notPlain;
            }
            const qsizetype end = tagEnd();
            if (end < 0) return Outcome::more;
            const qsizetype start = pos_;
            pos_ = end;
            const QByteArrayView tag = QByteArrayView(buffer_).sliced(start, end - start);
            const bool closing = tag.startsWith("</");
            const bool empty = !closing && tag.size() >= 2 && tag[tag.size() - 2] == '/';
            qsizetype nameEnd = closing ? 2 : 1;
            while (nameEnd < tag.size() && !QByteArrayView(" \t\r\n/>").contains(tag[nameEnd])) ++nameEnd;
            const QByteArrayView qname = tag.sliced(closing ? 2 : 1, nameEnd - (closing ? 2 : 1));
            if (qname.isEmpty()) return Outcome::notPlain;
            if (const auto o = step(tag, qname, closing, empty, start)) return *o;
        }
    }

    // One tag; an outcome when the walk ends at it.
    std::optional<Outcome> step(QByteArrayView tag, QByteArrayView qname, bool closing, bool empty, qsizetype start) {
        if (closing) {
            --depth_;
            if (phase_ == Phase::row && depth_ == 2 && localName(qname) == "row") return rowEnded(start);
            // sheetData or the root ended without a row that holds a cell.
            if ((phase_ == Phase::sheetData && depth_ <= 1) || depth_ <= 0) return Outcome::noCells;
            return std::nullopt;
        }
        switch (phase_) {
        case Phase::prolog:
            if (empty) return Outcome::noCells;
            root_ = tag.toByteArray();
            rootName_ = qname.toByteArray();
            phase_ = Phase::root;
            depth_ = 1;
            return std::nullopt;
        case Phase::root:
            if (depth_ == 1 && localName(qname) == "sheetData") {
                if (empty) return Outcome::noCells;
                sheetData_ = tag.toByteArray();
                sheetDataName_ = qname.toByteArray();
                phase_ = Phase::sheetData;
            }
            break;
        case Phase::sheetData:
            if (depth_ == 2 && localName(qname) == "row") {
                const std::optional<int> n = rowNumber(tag);
                row_ = n && *n >= 1 && *n <= kMaxRows ? *n - 1 : row_ + 1;
                if (empty) return std::nullopt;
                phase_ = Phase::row;
                rowStart_ = start;
                rowTagEnd_ = start + tag.size();
            }
            break;
        case Phase::row:
            break;
        }
        if (!empty) ++depth_;
        return std::nullopt;
    }

    std::optional<Outcome> rowEnded(qsizetype endTag) {
        phase_ = Phase::sheetData;
        // Nothing between the row's tags but text: no cell.
        if (buffer_.indexOf('<', rowTagEnd_) >= endTag) return std::nullopt;
        const QByteArray document = root_ + sheetData_ + buffer_.mid(rowStart_, pos_ - rowStart_) + "</" +
                                    sheetDataName_ + "></" + rootName_ + ">";
        // A row whose elements hold no value (<c r="A1"/>) has no cell: the walk goes on after it.
        cells_ = firstRowWithCells(document, part_).second;
        if (cells_.empty()) return std::nullopt;
        return Outcome::found;
    }

    QString part_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    Phase phase_ = Phase::prolog;
    int depth_ = 0;
    QByteArray root_, rootName_, sheetData_, sheetDataName_;
    qsizetype rowStart_ = 0;
    qsizetype rowTagEnd_ = 0;
    int row_ = -1;
    std::vector<RawCell> cells_;
};

// The first row that holds a cell of a worksheet part and its index, fed to the walk by `feed`
// (which stops when its taker returns false); whole from `whole` where the walk gives up.
template <typename Feed, typename Whole>
std::pair<int, std::vector<RawCell>> firstRowOf(const QString &part, Feed &&feed, Whole &&whole) {
    FirstRowWalk walk(part);
    FirstRowWalk::Outcome outcome = FirstRowWalk::Outcome::more;
    feed([&](QByteArrayView piece) {
        outcome = walk.take(piece);
        return outcome == FirstRowWalk::Outcome::more;
    });
    if (outcome == FirstRowWalk::Outcome::found) return {walk.row(), std::move(walk.cells())};
    if (outcome != FirstRowWalk::Outcome::notPlain) return {-1, {}};
    // Another encoding, or markup the walk does not take: the whole part, as far as the parser may
    // hold it.
    const QByteArray bytes = whole();
    if (bytes.size() > kMaxParsedPartBytes) failTooLarge();
    return firstRowWithCells(bytes, part);
}

std::pair<int, std::vector<RawCell>> firstRowOfPart(Package &package, const QString &part) {
    return firstRowOf(
        part, [&](const auto &take) { package.readPieces(part, take); }, [&] { return package.read(part); });
}

// The shared strings a row's cells name: one past the highest index (at most the table's cap).
int64_t sharedStringsWanted(const std::vector<RawCell> &raw) {
    int64_t wanted = 0;
    for (const RawCell &c : raw) {
        if (c.type != u"s") continue;
        // Any index is only compared: one past the table fails when the cell is read.
        bool ok = false;
        const qint64 index = QStringView(c.value).trimmed().toLongLong(&ok);
        if (ok && index >= 0) wanted = std::max<int64_t>(wanted, std::min<int64_t>(index, kMaxCells) + 1);
    }
    return wanted;
}

// The texts of a row's cells by column, a later cell at a taken position replacing the earlier one
// as in a whole read.
std::vector<Cell> decodedCells(std::vector<RawCell> raw, const SheetContext &ctx, const QString &part) {
    std::vector<Cell> cells;
    std::stable_sort(raw.begin(), raw.end(), [](const RawCell &a, const RawCell &b) { return a.column < b.column; });
    for (const RawCell &c : raw) {
        QString text = cellText(c.type.isEmpty() ? QStringView(u"n") : QStringView(c.type), c.value, c.style, ctx, part);
        if (!cells.empty() && cells.back().column == c.column) cells.back().text = std::move(text);
        else cells.push_back({c.column, std::move(text)});
    }
    return cells;
}

} // namespace

Workbook readWorkbook(const QByteArray &bytes) {
    if (bytes.size() > kMaxFileBytes) failTooLarge();
    Package package(bytes);
    Layout layout = readLayout(package);
    SheetContext &ctx = layout.ctx;
    if (!layout.sharedStringsPart.isEmpty()) {
        ctx.sharedStrings = readSharedStrings(package, layout.sharedStringsPart);
        ctx.bytesLeft -= ctx.sharedStrings.bytes();
    }

    Workbook workbook;
    workbook.sheets.reserve(layout.entries.size());
    for (const Layout::Entry &e : layout.entries) {
        workbook.sheets.push_back(readSheet(package.read(e.part), e.name, e.part, ctx));
        ctx.cellsLeft -= int64_t(workbook.sheets.back().cellCount());
        ctx.bytesLeft -= workbook.sheets.back().bytes() + int64_t(sizeof(Sheet));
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
        auto [row, raw] = firstRowOfPart(package, e.part);
        if (row < 0) continue;
        header.rowsRead = 1;
        header.sheet = e.name;
        // Cells below row 1: the sheet's header row is there, and empty.
        if (row > 0) return header;
        const int64_t wanted = sharedStringsWanted(raw);
        if (wanted > 0 && !layout.sharedStringsPart.isEmpty())
            layout.ctx.sharedStrings = readSharedStrings(package, layout.sharedStringsPart, wanted);
        header.sharedStringsRead = int64_t(layout.ctx.sharedStrings.size());
        header.cells = decodedCells(std::move(raw), layout.ctx, e.part);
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

FirstRowCells previewFirstRow(const QByteArray &part, const QString &name, const SheetContext &ctx,
                              qsizetype pieceSize) {
    pieceSize = std::max<qsizetype>(pieceSize, 1);
    auto [row, raw] = firstRowOf(
        name,
        [&](const auto &take) {
            for (qsizetype at = 0; at < part.size(); at += pieceSize)
                if (!take(QByteArrayView(part).sliced(at, std::min(pieceSize, part.size() - at)))) return;
        },
        [&] { return part; });
    if (row < 0) return {-1, {}};
    return {row, decodedCells(std::move(raw), ctx, name)};
}

Workbook readWorkbookFile(const QString &path) { return readWorkbook(readFile(path)); }

HeaderRow readHeaderRowFile(const QString &path) { return readHeaderRow(readFile(path)); }

} // namespace tillora::xlsx
