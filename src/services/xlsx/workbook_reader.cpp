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

// The entries of a shared-string table, or only the first `wanted` of them, appended to out as
// UTF-8 within maxBytes (out's own bytes included).
void readSharedStringsOf(const QByteArray &bytes, const QString &part, int64_t wanted, int64_t maxBytes,
                         SharedStrings &out) {
    const size_t before = out.size();
    const bool parsable = bytes.size() <= kMaxParsedPartBytes;
    try {
        scanSharedStrings(bytes, wanted, maxBytes, out);
        return;
    } catch (const NotForScanner &) {
        if (!parsable) failTooLarge();
    } catch (const XlsxError &e) {
        // Past the caps, or damage: the parser words damage as always, in a part it can hold.
        if (!parsable || QByteArrayView(e.what()) == QByteArrayView(kTooLarge)) throw;
    }
    out.truncate(before);
    refuseDocumentType(bytes, part);
    QXmlStreamReader xml(bytes);
    int64_t read = 0;
    eachStart(xml, [&] {
        if (xml.name() == u"si") {
            if (int64_t(out.size()) >= kMaxCells) failTooLarge();
            out.push_back(decodeEscapes(richText(xml)));
            if (out.bytes() > maxBytes) failTooLarge();
            if (wanted < kMaxCells && ++read >= wanted) return false;
        }
        return true;
    });
    throwIfBad(xml, part);
}

// The whole shared-string table, held as UTF-8 within the reader's budget.
SharedStrings readSharedStrings(Package &package, const QString &part) {
    return readSharedStringTable(package.read(part), part);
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

// Walks an XML part piece by piece, tag by tag, holding only what the walk still needs: text,
// white space, comments and instructions are passed over, so a part padded with 95 MB costs no
// more than what the walk keeps. The root's start tag is kept, so that a piece of the document can
// be read again as a document of its own (with the root's namespace declarations). What the walk
// looks for is told by step(); markup it does not take (another encoding, a document type after
// the root) ends it as notPlain, and the caller reads the whole part instead.
class PartWalk {
public:
    enum class Outcome { more, found, ended, notPlain };

    // Takes the next piece of the part; more while it needs another.
    Outcome take(QByteArrayView piece) {
        buffer_.append(piece);
        const Outcome o = walk();
        if (o == Outcome::more) compact();
        return o;
    }

protected:
    struct Tag {
        QByteArrayView bytes; // the whole tag, "<" to ">"
        QByteArrayView qname;
        bool closing;
        bool empty;
        qsizetype start; // where it begins in buffer_
        int depth;       // elements open around it (1 for a child of the root)
    };

    PartWalk(QString part, qsizetype maxHeld) : part_(std::move(part)), maxHeld_(maxHeld) {}
    virtual ~PartWalk() = default;

    // One tag inside the root; an outcome when the walk ends at it.
    virtual std::optional<Outcome> step(const Tag &tag) = 0;
    // Whether a CDATA section is taken here (passed over as text).
    virtual bool takesCdata() const = 0;
    // The first byte a later step still needs; the buffer before it may be dropped.
    virtual qsizetype keptFrom() const { return pos_; }
    // The buffer lost its first `by` bytes: offsets kept by the walk move down.
    virtual void shifted(qsizetype by) { (void)by; }

    static QByteArrayView localName(QByteArrayView qname) {
        const qsizetype colon = qname.lastIndexOf(':');
        return colon < 0 ? qname : qname.sliced(colon + 1);
    }

    // The piece of the buffer [from, pos_) as a document: the root's start tag, the piece and the
    // root's end tag.
    QByteArray asDocument(qsizetype from, const QByteArray &inner = {}, const QByteArray &innerName = {}) const {
        QByteArray document = root_ + inner;
        document.append(QByteArrayView(buffer_).sliced(from, pos_ - from));
        if (!innerName.isEmpty()) document.append("</" + innerName + ">");
        return document.append("</" + rootName_ + ">");
    }

    // Holds from `from` on as a document of its own: the buffer becomes the root's start tag and
    // what follows, so that a held piece of tens of megabytes is never copied to be read.
    void holdAsDocument(qsizetype from) {
        QByteArray held = root_;
        held.append(QByteArrayView(buffer_).sliced(from));
        buffer_ = std::move(held);
        const qsizetype by = from - root_.size();
        pos_ -= by;
        if (scanned_ >= 0) scanned_ -= by;
    }
    // The document held since holdAsDocument, up to pos_ and closed by the root's end tag; the
    // walk goes on with what came after it.
    QByteArray takeDocument() {
        QByteArray rest = buffer_.mid(pos_);
        buffer_.truncate(pos_);
        buffer_.append("</" + rootName_ + ">");
        QByteArray document = std::move(buffer_);
        buffer_ = std::move(rest);
        pos_ = 0;
        scanned_ = -1;
        return document;
    }

    QString part_;
    QByteArray buffer_;
    qsizetype pos_ = 0;

private:
    void compact() {
        const qsizetype keep = keptFrom();
        if (keep > (1 << 20)) {
            buffer_.remove(0, keep);
            pos_ -= keep;
            if (scanned_ >= 0) scanned_ -= keep;
            shifted(keep);
        }
        if (buffer_.size() - keptFrom() > maxHeld_) failTooLarge();
    }

    // The end of the construct starting at pos_ (just past `close`), or -1 when it is not all here
    // yet. The search goes on where the last piece left it, so a long one is scanned once.
    qsizetype endOf(QByteArrayView close) {
        const qsizetype from = scanned_ < 0 ? pos_ : std::max(pos_, scanned_ - close.size() + 1);
        const qsizetype at = buffer_.indexOf(close, from);
        if (at < 0) {
            scanned_ = buffer_.size();
            return -1;
        }
        scanned_ = -1;
        return at + close.size();
    }

    qsizetype tagEnd() {
        qsizetype i = scanned_ < 0 ? pos_ + 1 : scanned_;
        if (scanned_ < 0) quote_ = 0;
        for (; i < buffer_.size(); ++i) {
            const char c = buffer_[i];
            if (quote_) {
                if (c == quote_) quote_ = 0;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '>') {
                scanned_ = -1;
                return i + 1;
            }
        }
        scanned_ = buffer_.size();
        return -1;
    }

    Outcome walk() {
        for (;;) {
            const bool prolog = root_.isEmpty();
            if (pos_ == 0 && prolog && buffer_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
            if (prolog && (buffer_.startsWith("\xFF\xFE") || buffer_.startsWith("\xFE\xFF"))) return Outcome::notPlain;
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
                if (prolog && pi.startsWith("<?xml") && pi.contains("encoding") && !pi.contains("utf-8") &&
                    !pi.contains("utf8"))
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
                if (prolog || !takesCdata()) return Outcome::notPlain;
                const qsizetype end = endOf("]]>");
                if (end < 0) return Outcome::more;
                pos_ = end;
                continue;
            }
            if (at.startsWith("<!")) {
                if (prolog) failDamaged(QStringLiteral("%1 has a document type, which no workbook has").arg(part_));
                return Outcome::notPlain;
            }
            const qsizetype end = tagEnd();
            if (end < 0) return Outcome::more;
            const qsizetype start = pos_;
            pos_ = end;
            const QByteArrayView bytes = QByteArrayView(buffer_).sliced(start, end - start);
            const bool closing = bytes.startsWith("</");
            const bool empty = !closing && bytes.size() >= 2 && bytes[bytes.size() - 2] == '/';
            qsizetype nameEnd = closing ? 2 : 1;
            while (nameEnd < bytes.size() && !QByteArrayView(" \t\r\n/>").contains(bytes[nameEnd])) ++nameEnd;
            const QByteArrayView qname = bytes.sliced(closing ? 2 : 1, nameEnd - (closing ? 2 : 1));
            if (qname.isEmpty()) return Outcome::notPlain;
            if (prolog) {
                // The root: an empty one, or one that closes first, holds nothing.
                if (empty || closing) return Outcome::ended;
                root_ = bytes.toByteArray();
                rootName_ = qname.toByteArray();
                depth_ = 1;
                continue;
            }
            if (closing) --depth_;
            if (depth_ <= 0) return Outcome::ended;
            if (const auto o = step({bytes, qname, closing, empty, start, depth_})) return *o;
            if (!closing && !empty) ++depth_;
        }
    }

    qsizetype maxHeld_;
    int depth_ = 0;
    QByteArray root_, rootName_;
    qsizetype scanned_ = -1; // how far an unfinished construct at pos_ was searched
    char quote_ = 0;         // the quote open at scanned_ in an unfinished tag
};

// The first row that holds a cell of a worksheet part: only the sheetData start tag and the row
// being looked at are held. That row is then read as a document of its own
// ("<worksheet ...><sheetData ...><row ...>...").
class FirstRowWalk : public PartWalk {
public:
    explicit FirstRowWalk(QString part) : PartWalk(std::move(part), kMaxHeld) {}

    std::vector<RawCell> &cells() { return cells_; }
    int row() const { return row_; }

private:
    // A row or a tag may take this much; more is refused as too large.
    static constexpr qsizetype kMaxHeld = 8 * 1024 * 1024;
    enum class Phase { root, sheetData, row };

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

    bool takesCdata() const override { return phase_ == Phase::row; }
    qsizetype keptFrom() const override { return phase_ == Phase::row ? rowStart_ : pos_; }
    void shifted(qsizetype by) override {
        if (phase_ != Phase::row) return;
        rowStart_ -= by;
        rowTagEnd_ -= by;
    }

    std::optional<Outcome> step(const Tag &tag) override {
        if (tag.closing) {
            if (phase_ == Phase::row && tag.depth == 2 && localName(tag.qname) == "row") return rowEnded(tag.start);
            // sheetData ended without a row that holds a cell.
            if (phase_ == Phase::sheetData && tag.depth <= 1) return Outcome::ended;
            return std::nullopt;
        }
        if (phase_ == Phase::root && tag.depth == 1 && localName(tag.qname) == "sheetData") {
            if (tag.empty) return Outcome::ended;
            sheetData_ = tag.bytes.toByteArray();
            sheetDataName_ = tag.qname.toByteArray();
            phase_ = Phase::sheetData;
        } else if (phase_ == Phase::sheetData && tag.depth == 2 && localName(tag.qname) == "row") {
            const std::optional<int> n = rowNumber(tag.bytes);
            row_ = n && *n >= 1 && *n <= kMaxRows ? *n - 1 : row_ + 1;
            if (tag.empty) return std::nullopt;
            phase_ = Phase::row;
            rowStart_ = tag.start;
            rowTagEnd_ = tag.start + tag.bytes.size();
        }
        return std::nullopt;
    }

    std::optional<Outcome> rowEnded(qsizetype endTag) {
        phase_ = Phase::sheetData;
        // Nothing between the row's tags but text: no cell.
        if (buffer_.indexOf('<', rowTagEnd_) >= endTag) return std::nullopt;
        // A row whose elements hold no value (<c r="A1"/>) has no cell: the walk goes on after it.
        cells_ = firstRowWithCells(asDocument(rowStart_, sheetData_, sheetDataName_), part_).second;
        if (cells_.empty()) return std::nullopt;
        return Outcome::found;
    }

    Phase phase_ = Phase::root;
    QByteArray sheetData_, sheetDataName_;
    qsizetype rowStart_ = 0;
    qsizetype rowTagEnd_ = 0;
    int row_ = -1;
    std::vector<RawCell> cells_;
};

// The entries of a shared-string table that a row names, read up to the highest of them: only the
// entry being looked at is held, and only when it is named. Each one is read as a document of its
// own ("<sst ...><si>...</si></sst>"), as a whole read reads it, into a table of the named entries
// alone.
class SharedStringWalk : public PartWalk {
public:
    // named: the entries wanted, ascending, each below kMaxCells + 1.
    SharedStringWalk(QString part, std::vector<int64_t> named)
        : PartWalk(std::move(part), kMaxHeldBytes), named_(std::move(named)) {}

    SharedStrings &strings() { return strings_; }
    // Where each named entry found stands in strings(), by its index in the part.
    const std::vector<std::pair<int64_t, size_t>> &found() const { return found_; }

private:
    bool takesCdata() const override { return true; }
    // A named entry is held from the buffer's start, as a document of its own.
    qsizetype keptFrom() const override { return keeping_ ? 0 : pos_; }

    std::optional<Outcome> step(const Tag &tag) override {
        if (localName(tag.qname) != "si") return std::nullopt;
        if (tag.closing) {
            if (!inEntry_ || tag.depth != 1) return std::nullopt;
            inEntry_ = false;
            if (!keeping_) return std::nullopt;
            keeping_ = false;
            const QByteArray document = takeDocument();
            return kept(&document);
        }
        if (inEntry_) return std::nullopt; // inside an entry, as a whole read takes it: part of its text
        // An entry below another element may depend on what that element declares: read whole.
        if (tag.depth != 1) return Outcome::notPlain;
        ++index_;
        // The whole table's cap, as a whole read counts it.
        if (index_ >= kMaxCells) failTooLarge();
        if (next_ >= named_.size() || named_[next_] != index_) {
            inEntry_ = !tag.empty;
            return std::nullopt;
        }
        if (tag.empty) return kept(nullptr);
        inEntry_ = keeping_ = true;
        holdAsDocument(tag.start);
        return std::nullopt;
    }

    // Decodes a named entry held as a document of its own (none for "<si/>"); found once the last
    // named one is in.
    std::optional<Outcome> kept(const QByteArray *document) {
        const size_t before = strings_.size();
        if (document) readSharedStringsOf(*document, part_, 1, kMaxHeldBytes, strings_);
        if (strings_.size() == before) strings_.push_back(QString());
        found_.emplace_back(index_, before);
        ++next_;
        if (next_ >= named_.size()) return Outcome::found;
        return std::nullopt;
    }

    std::vector<int64_t> named_;
    size_t next_ = 0;
    int64_t index_ = -1;
    bool inEntry_ = false;
    bool keeping_ = false;
    SharedStrings strings_;
    std::vector<std::pair<int64_t, size_t>> found_;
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

// A shared-string cell's index as a cell read takes it; none for one that is no index.
std::optional<int64_t> sharedIndexOf(const RawCell &c) {
    if (c.type != u"s") return std::nullopt;
    bool ok = false;
    const qint64 index = QStringView(c.value).trimmed().toLongLong(&ok);
    if (!ok || index < 0) return std::nullopt;
    return index;
}

// The shared strings a row's cells name, read from the table piece by piece up to the highest of
// them and held alone: the cells are given their places in that small table. An index past the
// table's cap is read as far as the cap, to fail there as a whole read does; one past the table's
// end is left as it is, to fail as a whole read does. A table the walk does not take (another
// encoding) is read whole, as far as the parser may hold it.
SharedStrings namedSharedStrings(Package &package, const QString &part, std::vector<RawCell> &raw) {
    std::vector<int64_t> named;
    for (const RawCell &c : raw)
        if (const auto index = sharedIndexOf(c)) named.push_back(std::min<int64_t>(*index, kMaxCells));
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    if (named.empty()) return {};

    SharedStringWalk walk(part, named);
    PartWalk::Outcome outcome = PartWalk::Outcome::more;
    package.readPieces(part, [&](QByteArrayView piece) {
        outcome = walk.take(piece);
        return outcome == PartWalk::Outcome::more;
    });
    if (outcome == PartWalk::Outcome::notPlain) {
        const QByteArray bytes = package.read(part);
        if (bytes.size() > kMaxParsedPartBytes) failTooLarge();
        SharedStrings all;
        readSharedStringsOf(bytes, part, named.back() + 1, kMaxHeldBytes, all);
        return all;
    }
    for (RawCell &c : raw) {
        const auto index = sharedIndexOf(c);
        if (!index) continue;
        const auto &found = walk.found();
        const auto at = std::lower_bound(found.begin(), found.end(), *index,
                                         [](const auto &entry, int64_t i) { return entry.first < i; });
        if (at != found.end() && at->first == *index) c.value = QString::number(at->second);
    }
    return std::move(walk.strings());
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
        if (!layout.sharedStringsPart.isEmpty())
            layout.ctx.sharedStrings = namedSharedStrings(package, layout.sharedStringsPart, raw);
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

SharedStrings readSharedStringTable(const QByteArray &bytes, const QString &part) {
    SharedStrings strings;
    readSharedStringsOf(bytes, part, kMaxCells, kMaxHeldBytes, strings);
    return strings;
}

std::vector<std::pair<int64_t, QString>> previewSharedStrings(const QByteArray &part, const std::vector<int64_t> &named,
                                                              qsizetype pieceSize) {
    pieceSize = std::max<qsizetype>(pieceSize, 1);
    std::vector<std::pair<int64_t, QString>> out;
    if (named.empty()) return out;
    SharedStringWalk walk(QStringLiteral("xl/sharedStrings.xml"), named);
    PartWalk::Outcome outcome = PartWalk::Outcome::more;
    for (qsizetype at = 0; at < part.size() && outcome == PartWalk::Outcome::more; at += pieceSize)
        outcome = walk.take(QByteArrayView(part).sliced(at, std::min(pieceSize, part.size() - at)));
    if (outcome == PartWalk::Outcome::notPlain) return out;
    for (const auto &[index, at] : walk.found()) out.emplace_back(index, walk.strings()[at]);
    return out;
}

Workbook readWorkbookFile(const QString &path) { return readWorkbook(readFile(path)); }

HeaderRow readHeaderRowFile(const QString &path) { return readHeaderRow(readFile(path)); }

} // namespace tillora::xlsx
