#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QByteArrayView>

#include "services/xlsx/cell_text.h"
#include "services/xlsx/sheet_readers.h"
#include "services/xlsx/xlsx_error.h"

namespace tillora::xlsx {

namespace {

// A worksheet is by far the largest part of a workbook, and QXmlStreamReader spends most of an
// import's time turning its markup into strings nobody keeps. The scanner below reads the sheet
// bytes directly: UTF-8 only, and it checks what a parser must (names, nesting, attributes,
// entities, characters, namespace prefixes). Anything it does not take on (another encoding, a
// document type, a name outside ASCII) or finds wrong sends the sheet to parseSheet, which then
// reads it or says why it cannot, in the same words as always.

[[noreturn]] void giveUp() { throw NotForScanner{}; }

// Whether bytes are well-formed UTF-8 made only of characters XML allows.
bool isXmlUtf8(const char *begin, const char *end) {
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    constexpr uint64_t kSpaces = 0x2020202020202020ULL;
    while (p < e) {
        // Eight printable ASCII bytes at a time.
        if (e - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (((w | (w - kSpaces)) & kHigh) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++p;
            continue;
        }
        int more;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
        else return false;
        if (e - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates, U+FFFE/U+FFFF and beyond U+10FFFF.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        p += more + 1;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

void appendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The reference at p ('&' ... ';'): appends its character when out is given; returns the byte after ';'.
const char *entity(const char *p, const char *end, std::string *out) {
    const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(std::min<ptrdiff_t>(end - p, 12))));
    if (!semi) giveUp();
    const std::string_view name(p + 1, size_t(semi - p - 1));
    char named = 0;
    if (name == "amp") named = '&';
    else if (name == "lt") named = '<';
    else if (name == "gt") named = '>';
    else if (name == "quot") named = '"';
    else if (name == "apos") named = '\'';
    if (named) {
        if (out) *out += named;
        return semi + 1;
    }
    if (name.size() < 2 || name[0] != '#') giveUp();
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) giveUp();
    uint32_t cp = 0;
    for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        else giveUp();
        cp = cp * (hex ? 16 : 10) + uint32_t(v);
        if (cp > 0x10FFFF) giveUp();
    }
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (!allowed) giveUp();
    if (out) appendUtf8(*out, cp);
    return semi + 1;
}

class SheetScanner {
public:
    struct Attribute {
        std::string_view name;
        std::string_view raw; // between the quotes, references not yet replaced
    };
    enum class Token { start, end, text, done };

    explicit SheetScanner(const QByteArray &xml) : p_(xml.constData()), end_(xml.constData() + xml.size()) {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        if (!isXmlUtf8(p_, end_)) giveUp();
        if (end_ - p_ >= 6 && std::memcmp(p_, "<?xml", 5) == 0 && isSpace(p_[5])) declaration();
    }

    // The next start or end element or piece of text; comments and processing instructions are passed over.
    Token next() {
        for (;;) {
            if (p_ >= end_) {
                if (!open_.empty() || !rootSeen_) giveUp();
                return Token::done;
            }
            if (*p_ != '<') {
                text();
                if (open_.empty()) {
                    for (const char *c = text_.data(); c < text_.data() + text_.size(); ++c)
                        if (!isSpace(*c)) giveUp();
                    continue;
                }
                return Token::text;
            }
            if (end_ - p_ < 2) giveUp();
            const char second = p_[1];
            if (second == '/') {
                endTag();
                return Token::end;
            }
            if (second == '?') {
                instruction();
                continue;
            }
            if (second == '!') {
                if (startsWith("<!--")) {
                    comment();
                    continue;
                }
                if (startsWith("<![CDATA[") && !open_.empty()) {
                    cdata();
                    return Token::text;
                }
                giveUp(); // a document type, or CDATA outside the root
            }
            startTag();
            return Token::start;
        }
    }

    // Of the last start element: its name without prefix, whether it was empty (<x/>), an attribute.
    std::string_view name() const { return local_; }
    bool emptyElement() const { return empty_; }
    const Attribute *attribute(std::string_view qualified) const {
        for (const Attribute &a : attributes_)
            if (a.name == qualified) return &a;
        return nullptr;
    }

    // The last text token, appended with references replaced and line ends made "\n".
    void appendText(std::string &out) const {
        if (cdata_) {
            appendNormalized(out, text_, false);
            return;
        }
        appendNormalized(out, text_, true);
    }

    // An attribute's value as a parser gives it: references replaced, white space made spaces.
    static void attributeValue(const Attribute &a, std::string &out) {
        out.clear();
        const char *p = a.raw.data();
        const char *end = p + a.raw.size();
        while (p < end) {
            const char c = *p;
            if (c == '&') {
                p = entity(p, end, &out);
                continue;
            }
            if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
            out += isSpace(c) ? ' ' : c;
            ++p;
        }
    }

    // Skips the rest of the element just started.
    void skipElement() {
        if (empty_) return;
        for (int depth = 0;;) {
            const Token t = next();
            if (t == Token::start && !empty_) ++depth;
            else if (t == Token::end && depth-- == 0) return;
        }
    }

private:
    bool startsWith(const char *s) const {
        const size_t n = std::strlen(s);
        return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }

    // The declaration in the one form a parser must take: version 1.0, then optionally a UTF-8
    // encoding, then optionally standalone, each once and in that order.
    void declaration() {
        const char *close = find("?>", p_);
        std::string_view rest(p_ + 5, size_t(close - p_ - 5));
        const auto skipSpaces = [&rest] {
            size_t n = 0;
            while (n < rest.size() && isSpace(rest[n])) ++n;
            rest.remove_prefix(n);
            return n;
        };
        static constexpr std::string_view kNames[] = {"version", "encoding", "standalone"};
        size_t next = 0;
        while (skipSpaces() > 0 && !rest.empty()) {
            size_t n = 0;
            while (n < rest.size() && isNameChar(rest[n])) ++n;
            const std::string_view name = rest.substr(0, n);
            rest.remove_prefix(n);
            while (next < std::size(kNames) && kNames[next] != name && next > 0) ++next;
            if (next == std::size(kNames) || kNames[next] != name) giveUp();
            skipSpaces();
            if (rest.empty() || rest[0] != '=') giveUp();
            rest.remove_prefix(1);
            skipSpaces();
            if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) giveUp();
            const size_t end = rest.find(rest[0], 1);
            if (end == std::string_view::npos) giveUp();
            const std::string_view value = rest.substr(1, end - 1);
            rest.remove_prefix(end + 1);
            const QByteArray encoding = next == 1 ? QByteArray(value.data(), qsizetype(value.size())).toLower() : QByteArray();
            if ((next == 0 && value != "1.0") || (next == 1 && encoding != "utf-8" && encoding != "utf8") ||
                (next == 2 && value != "yes" && value != "no"))
                giveUp();
            ++next;
        }
        if (!rest.empty() || next == 0) giveUp();
        p_ = close + 2;
    }

    // The first occurrence of s from p, or a give-up when there is none.
    const char *find(const char *s, const char *from) const {
        const size_t n = std::strlen(s);
        const std::string_view hay(from, size_t(end_ - from));
        const size_t at = hay.find(std::string_view(s, n));
        if (at == std::string_view::npos) giveUp();
        return from + at;
    }

    void instruction() {
        const char *target = p_ + 2;
        const char *t = target;
        // A namespace-aware parser takes only a target without a colon; anything else is its to judge.
        if (t >= end_ || !isNameStart(*t) || *t == ':') giveUp();
        while (t < end_ && isNameChar(*t) && *t != ':') ++t;
        if (t < end_ && *t == ':') giveUp();
        if (t - target == 3 && QByteArrayView(target, 3).compare("xml", Qt::CaseInsensitive) == 0) giveUp();
        const char *close = find("?>", t);
        if (close != t && !isSpace(*t)) giveUp();
        p_ = close + 2;
    }

    void comment() {
        const char *close = find("--", p_ + 4);
        if (close + 2 >= end_ || close[2] != '>') giveUp();
        p_ = close + 3;
    }

    void cdata() {
        const char *body = p_ + 9;
        const char *close = find("]]>", body);
        text_ = std::string_view(body, size_t(close - body));
        cdata_ = true;
        p_ = close + 3;
    }

    void text() {
        const char *start = p_;
        const char *p = p_;
        while (p < end_) {
            const char c = *p;
            if (c == '<') break;
            if (c == '&') {
                p = entity(p, end_, nullptr);
                continue;
            }
            if (c == '>' && p - start >= 2 && p[-1] == ']' && p[-2] == ']') giveUp();
            ++p;
        }
        text_ = std::string_view(start, size_t(p - start));
        cdata_ = false;
        p_ = p;
    }

    static void appendNormalized(std::string &out, std::string_view text, bool references) {
        const char *p = text.data();
        const char *end = p + text.size();
        while (p < end) {
            const char c = *p;
            if (references && c == '&') {
                p = entity(p, end, &out);
                continue;
            }
            if (c == '\r') {
                out += '\n';
                if (p + 1 < end && p[1] == '\n') ++p;
            } else {
                out += c;
            }
            ++p;
        }
    }

    std::string_view readName() {
        const char *start = p_;
        if (p_ >= end_ || !isNameStart(*p_)) giveUp();
        while (p_ < end_ && isNameChar(*p_)) ++p_;
        // A name outside ASCII is left to the full parser.
        if (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80) giveUp();
        return std::string_view(start, size_t(p_ - start));
    }

    void skipSpaces() {
        while (p_ < end_ && isSpace(*p_)) ++p_;
    }

    // The part of a qualified name after its prefix; a prefix must be declared (xml always is).
    std::string_view localOf(std::string_view qualified, bool attribute) const {
        const size_t colon = qualified.find(':');
        if (colon == std::string_view::npos) return qualified;
        const std::string_view prefix = qualified.substr(0, colon);
        const std::string_view local = qualified.substr(colon + 1);
        if (prefix.empty() || local.empty() || local.find(':') != std::string_view::npos) giveUp();
        if (prefix == "xml" || (attribute && prefix == "xmlns")) return local;
        for (const auto &d : prefixes_)
            if (d.first == prefix) return local;
        giveUp();
    }

    void startTag() {
        ++p_;
        if (open_.empty() && rootSeen_) giveUp(); // a second root
        const std::string_view qualified = readName();
        attributes_.clear();
        for (;;) {
            const bool spaced = p_ < end_ && isSpace(*p_);
            skipSpaces();
            if (p_ >= end_) giveUp();
            if (*p_ == '>' || *p_ == '/') break;
            if (!spaced) giveUp();
            Attribute a;
            a.name = readName();
            skipSpaces();
            if (p_ >= end_ || *p_ != '=') giveUp();
            ++p_;
            skipSpaces();
            if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) giveUp();
            const char quote = *p_++;
            const char *value = p_;
            const char *close = static_cast<const char *>(std::memchr(p_, quote, size_t(end_ - p_)));
            if (!close) giveUp();
            const std::string_view raw(value, size_t(close - value));
            if (raw.find('<') != std::string_view::npos) giveUp();
            for (size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', amp + 1))
                entity(raw.data() + amp, raw.data() + raw.size(), nullptr);
            a.raw = raw;
            p_ = close + 1;
            for (const Attribute &other : attributes_)
                if (other.name == a.name) giveUp();
            attributes_.push_back(a);
        }
        empty_ = *p_ == '/';
        if (empty_) {
            ++p_;
            if (p_ >= end_ || *p_ != '>') giveUp();
        }
        ++p_;
        const size_t depth = open_.size();
        for (const Attribute &a : attributes_) {
            if (a.name.substr(0, 6) != "xmlns:") continue;
            if (a.raw.empty()) giveUp();
            prefixes_.emplace_back(a.name.substr(6), depth);
        }
        for (const Attribute &a : attributes_) (void)localOf(a.name, true);
        local_ = localOf(qualified, false);
        rootSeen_ = true;
        if (empty_) dropPrefixes(depth);
        else open_.push_back(qualified);
    }

    void endTag() {
        p_ += 2;
        const std::string_view qualified = readName();
        skipSpaces();
        if (p_ >= end_ || *p_ != '>') giveUp();
        ++p_;
        if (open_.empty() || open_.back() != qualified) giveUp();
        local_ = localOf(qualified, false);
        open_.pop_back();
        dropPrefixes(open_.size());
    }

    void dropPrefixes(size_t depth) {
        while (!prefixes_.empty() && prefixes_.back().second >= depth) prefixes_.pop_back();
    }

    const char *p_;
    const char *end_;
    std::vector<std::string_view> open_;
    std::vector<std::pair<std::string_view, size_t>> prefixes_; // declared prefix, depth of its element
    std::vector<Attribute> attributes_;
    std::string_view local_;
    std::string_view text_;
    bool empty_ = false;
    bool cdata_ = false;
    bool rootSeen_ = false;
};

// UTF-8 as a parser decodes it: QString::fromUtf8 drops a byte order mark at the start, which
// inside a document is a character like any other.
QString textOf(const char *utf8, size_t size) {
    if (size >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(utf8 + 3, qsizetype(size - 3));
    return QString::fromUtf8(utf8, qsizetype(size));
}

// An attribute as a number the way QStringView::toInt reads it; ok false when it is none.
int attributeInt(const SheetScanner::Attribute &a, std::string &buffer, bool *ok) {
    const std::string_view raw = a.raw;
    if (!raw.empty() && raw.size() <= 9 && std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = 0;
        for (char c : raw) n = n * 10 + (c - '0');
        *ok = true;
        return n;
    }
    SheetScanner::attributeValue(a, buffer);
    return textOf(buffer.data(), buffer.size()).toInt(ok);
}

// The UTF-8 text of the element just started, its children's text included, into buffer.
void elementBytes(SheetScanner &xml, std::string &buffer) {
    buffer.clear();
    if (xml.emptyElement()) return;
    for (int depth = 0;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::text) xml.appendText(buffer);
        else if (token == SheetScanner::Token::start && !xml.emptyElement()) ++depth;
        else if (token == SheetScanner::Token::end && depth-- == 0) break;
    }
}

QString elementText(SheetScanner &xml, std::string &buffer) {
    elementBytes(xml, buffer);
    return textOf(buffer.data(), buffer.size());
}

// As richText, in UTF-8: the t elements joined into out, phonetic runs left out.
void scannedRichBytes(SheetScanner &xml, std::string &buffer, std::string &out) {
    out.clear();
    if (xml.emptyElement()) return;
    int phonetic = 0;
    int depth = 0;
    for (;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::start) {
            if (xml.name() == "t") {
                elementBytes(xml, buffer);
                // The usual single run is taken over, not copied: a text of 60 MB is held once.
                if (phonetic == 0 && out.empty()) out.swap(buffer);
                else if (phonetic == 0) out += buffer;
                continue;
            }
            if (xml.emptyElement()) continue;
            ++depth;
            if (xml.name() == "rPh") ++phonetic;
        } else if (token == SheetScanner::Token::end) {
            if (depth == 0) break;
            --depth;
            if (xml.name() == "rPh") --phonetic;
        }
    }
}

QString scannedRichText(SheetScanner &xml, std::string &buffer) {
    std::string joined;
    scannedRichBytes(xml, buffer, joined);
    return textOf(joined.data(), joined.size());
}

} // namespace

void scanSharedStrings(const QByteArray &bytes, int64_t wanted, int64_t maxBytes, SharedStrings &out) {
    SheetScanner xml(bytes);
    std::string buffer;
    std::string text;
    for (;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::done) return;
        if (token != SheetScanner::Token::start) continue;
        if (xml.name() == "sst") {
            // The count is the writer's word; no more entries fit the part than "<si/>" would.
            if (const SheetScanner::Attribute *count = xml.attribute("uniqueCount")) {
                SheetScanner::attributeValue(*count, buffer);
                bool ok = false;
                const qint64 unique = QByteArrayView(buffer.data(), qsizetype(buffer.size())).toLongLong(&ok);
                if (ok && unique > 0)
                    out.reserve(size_t(std::min<qint64>({unique, wanted, kMaxCells, bytes.size() / 5})));
            }
        } else if (xml.name() == "si") {
            if (int64_t(out.size()) >= kMaxCells) failTooLarge();
            scannedRichBytes(xml, buffer, text);
            if (decodeEscapesUtf8(text)) {
                out.pushUtf8(text);
            } else {
                // A surrogate left alone: the store keeps it as UTF-16.
                out.push_back(decodeEscapes(textOf(text.data(), text.size())));
            }
            if (out.bytes() > maxBytes) failTooLarge();
            // A large text's room is given back rather than kept for the next entry.
            if (text.capacity() > (1u << 20)) std::string().swap(text);
            if (buffer.capacity() > (1u << 20)) std::string().swap(buffer);
            // Only a preview wants fewer than all: at the cap the next entry fails instead.
            if (wanted < kMaxCells && int64_t(out.size()) >= wanted) return;
        }
    }
}

Sheet scanSheet(const QByteArray &bytes, const QString &name, const QString &part, const SheetContext &ctx) {
    SheetBuilder grid(name, part, ctx, bytes.size());
    SheetScanner xml(bytes);
    std::string buffer;
    std::string attribute;
    // Numbers repeat down a column (prices, quantities, units of measure): the text of each
    // distinct one, as a date or not, is worked out once per sheet.
    std::unordered_map<std::string, QString> numbers;
    std::string number;
    const auto numberText = [&](int style) {
        const bool dated = style >= 0 && size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[size_t(style)];
        number.insert(number.begin(), dated ? 'd' : 'n');
        if (const auto known = numbers.find(number); known != numbers.end()) return known->second;
        const QString raw = textOf(number.data() + 1, number.size() - 1);
        const QString text = cellText(u"n", raw, style, ctx, part);
        if (number.size() <= 33 && numbers.size() < 8192) numbers.emplace(number, text);
        return text;
    };
    for (;;) {
        const auto token = xml.next();
        if (token == SheetScanner::Token::done) break;
        if (token != SheetScanner::Token::start) continue;
        const std::string_view element = xml.name();
        if (element == "row") {
            bool ok = false;
            const SheetScanner::Attribute *r = xml.attribute("r");
            const int n = r && !r->raw.empty() ? attributeInt(*r, attribute, &ok) : 0;
            grid.beginRow(n, ok);
        } else if (element == "c") {
            const SheetScanner::Attribute *ref = xml.attribute("r");
            int refCol = -1;
            if (ref && !ref->raw.empty()) {
                SheetScanner::attributeValue(*ref, attribute);
                char16_t wide[8];
                size_t n = 0;
                for (; n < attribute.size() && n < 8; ++n) wide[n] = char16_t(static_cast<unsigned char>(attribute[n]));
                // columnOf reads letters only, at most four.
                refCol = attribute.empty() ? -1 : columnOf(QStringView(wide, qsizetype(n)));
            }
            grid.beginCell(refCol);
            // The type as a short wide text; longer or odd ones go through a QString.
            char16_t typeChars[16];
            QString typeText;
            QStringView type = u"n";
            if (const SheetScanner::Attribute *t = xml.attribute("t"); t && !t->raw.empty()) {
                SheetScanner::attributeValue(*t, attribute);
                const bool ascii = std::all_of(attribute.begin(), attribute.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
                if (ascii && attribute.size() <= 16) {
                    for (size_t i = 0; i < attribute.size(); ++i) typeChars[i] = char16_t(attribute[i]);
                    type = QStringView(typeChars, qsizetype(attribute.size()));
                } else {
                    typeText = textOf(attribute.data(), attribute.size());
                    type = typeText;
                }
            }
            int style = -1;
            if (const SheetScanner::Attribute *s = xml.attribute("s")) {
                bool ok = false;
                style = attributeInt(*s, attribute, &ok);
                if (!ok) style = 0;
            }
            if (xml.emptyElement()) continue;
            const bool isNumber = type == u"n";
            bool numberRead = false; // the value is the text of a number's v, in `number`
            QString value;
            bool hasValue = false;
            for (;;) {
                const auto child = xml.next();
                if (child == SheetScanner::Token::start) {
                    if (xml.name() == "v" && isNumber) {
                        elementBytes(xml, number);
                        hasValue = numberRead = true;
                    } else if (xml.name() == "v") {
                        value = elementText(xml, buffer);
                        hasValue = true;
                    } else if (xml.name() == "is") {
                        numberRead = false;
                        value = scannedRichText(xml, buffer);
                        hasValue = true;
                    } else {
                        xml.skipElement();
                    }
                } else if (child == SheetScanner::Token::end) {
                    break;
                }
            }
            if (!hasValue) continue;
            if (numberRead) grid.put(numberText(style));
            else if (type == u"s") grid.putShared(sharedRef(value, ctx, part));
            else grid.put(cellText(type, value, style, ctx, part));
        }
    }
    return grid.finish();
}

Sheet readSheet(const QByteArray &bytes, const QString &name, const QString &part, const SheetContext &ctx) {
    // The parser holds a part as UTF-16 and its texts again: a large part it would have to read is
    // refused as too large, and damage the scanner found in one is told in the scanner's words.
    const bool parsable = bytes.size() <= kMaxParsedPartBytes;
    try {
        return scanSheet(bytes, name, part, ctx);
    } catch (const NotForScanner &) {
        if (!parsable) failTooLarge();
    } catch (const XlsxError &) {
        // Damage in the cells: the full parser finds it in document order and words it as always.
        if (!parsable) throw;
    }
    return parseSheet(bytes, name, part, ctx);
}

} // namespace tillora::xlsx
