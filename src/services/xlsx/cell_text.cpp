#include "services/xlsx/cell_text.h"

#include <cmath>
#include <optional>

#include <QDate>
#include <QTime>

#include "utils/number_text.h"

namespace tillora::xlsx {

QString numberCellText(const QString &raw) {
    const std::optional<double> parsed = parseDouble(raw);
    if (!parsed) return raw.trimmed();
    const double v = *parsed;
    // Too large for a double (1e400, 400 digits): the digits as written, for the reader to refuse.
    if (!std::isfinite(v)) return raw.trimmed();
    constexpr double kExact = 9007199254740992.0; // 2^53: every whole number up to it is exact
    if (std::fabs(v) <= kExact && v == std::trunc(v)) return QString::number(qint64(v));
    // Plain digits with the point in place, never an exponent.
    const ShortestDigits d = shortestDigits(v);
    QString digits = QString::number(d.digits);
    QString out;
    if (d.exponent >= 0) {
        out = digits + QString(d.exponent, u'0');
    } else {
        const int point = int(digits.size()) + d.exponent;
        out = point > 0 ? digits.left(point) + u'.' + digits.mid(point)
                        : QStringLiteral("0.") + QString(-point, u'0') + digits;
    }
    return d.negative ? u'-' + out : out;
}

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

} // namespace

bool isEscapeAt(QStringView text, qsizetype i) {
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return false;
    for (qsizetype d = i + 2; d < i + 6; ++d)
        if (hexDigit(text[d]) < 0) return false;
    return true;
}

QString decodeEscapes(const QString &text) {
    qsizetype i = text.indexOf(u"_x");
    if (i < 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (; i >= 0; i = text.indexOf(u"_x", i)) {
        if (!isEscapeAt(text, i)) {
            ++i;
            continue;
        }
        out.append(QStringView(text).mid(done, i - done));
        int unit = 0;
        for (qsizetype d = i + 2; d < i + 6; ++d) unit = unit * 16 + hexDigit(text[d]);
        out.append(QChar(char16_t(unit)));
        i += 7;
        done = i;
    }
    out.append(QStringView(text).mid(done));
    return out;
}

namespace {

// The code unit of the escape at i of a UTF-8 text, or -1 when none starts there.
int escapeUnitAt(const std::string &text, size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
    int unit = 0;
    for (size_t d = i + 2; d < i + 6; ++d) {
        const int digit = hexDigit(QChar(char16_t(static_cast<unsigned char>(text[d]))));
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHigh(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the code point as UTF-8 at out, returning the byte after it.
size_t putUtf8(std::string &text, size_t out, uint32_t cp) {
    if (cp < 0x80) {
        text[out++] = char(cp);
    } else if (cp < 0x800) {
        text[out++] = char(0xC0 | (cp >> 6));
        text[out++] = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        text[out++] = char(0xE0 | (cp >> 12));
        text[out++] = char(0x80 | ((cp >> 6) & 0x3F));
        text[out++] = char(0x80 | (cp & 0x3F));
    } else {
        text[out++] = char(0xF0 | (cp >> 18));
        text[out++] = char(0x80 | ((cp >> 12) & 0x3F));
        text[out++] = char(0x80 | ((cp >> 6) & 0x3F));
        text[out++] = char(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

bool decodeEscapesUtf8(std::string &text) {
    size_t first = text.find("_x");
    if (first == std::string::npos) return true;
    // First whether every surrogate an escape writes has its other half next to it, so that nothing
    // is changed for a text the caller must take the other way.
    for (size_t i = first; i != std::string::npos; i = text.find("_x", i)) {
        const int unit = escapeUnitAt(text, i);
        if (unit < 0) {
            ++i;
            continue;
        }
        if (isLow(unit)) return false;
        if (isHigh(unit)) {
            if (!isLow(escapeUnitAt(text, i + 7))) return false;
            i += 7;
        }
        i += 7;
    }
    // An escape takes 7 bytes and writes at most 3, a pair 14 for 4: the written end never passes
    // the read position.
    size_t in = first, out = first;
    while (in < text.size()) {
        const int unit = text[in] == '_' ? escapeUnitAt(text, in) : -1;
        if (unit < 0) {
            text[out++] = text[in++];
            continue;
        }
        uint32_t cp = uint32_t(unit);
        in += 7;
        if (isHigh(unit)) {
            cp = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(escapeUnitAt(text, in)) - 0xDC00);
            in += 7;
        }
        out = putUtf8(text, out, cp);
    }
    text.resize(out);
    return true;
}

QString serialDateText(double serial, bool date1904) {
    // The 1904 system reaches back before its epoch (-1 is 1903-12-31) as far as year 1; the 1900
    // system starts at 0.
    static const double kFirst1904 = double(QDate(1, 1, 1).daysTo(QDate(1904, 1, 1)));
    const double lowest = date1904 ? -kFirst1904 : 0.0;
    if (!std::isfinite(serial) || serial < lowest || serial > 2958466.0) return numberCellText(QString::number(serial, 'g', 17));
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    // Whole days down, the time of day up from them: -0.25 is 18:00 on the day before the epoch.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 inDay = seconds - days * 86400;
    // The 1900 system counts a 29 February 1900 that never was (serial 60): from 1 March 1900 on a
    // serial counts from 1899-12-30, before it from 1899-12-31; 60 itself reads as 1900-02-28.
    QDate day;
    if (date1904) day = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) day = QDate(1899, 12, 31).addDays(days);
    else if (days == 60) day = QDate(1900, 2, 28);
    else day = QDate(1899, 12, 30).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(inDay));
    // A time alone, in either system, as a spreadsheet program shows one: below one day.
    if (serial >= 0 && days == 0) return time.toString(QStringLiteral("HH:mm:ss"));
    if (inDay == 0) return day.toString(Qt::ISODate);
    return day.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
}

bool isDateFormat(int id, const QString &code) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
    if (code.isEmpty()) return false;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'\\' || c == u'_' || c == u'*') ++i;
        else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; [Red] or [$-409] are not.
            const int close = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's') &&
                inner.count(inner[0]) == inner.size())
                return true;
            ++bracket;
        } else if (c == u']') --bracket;
        else if (bracket == 0) {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'd' || l == u'h' || l == u's') return true;
        }
    }
    return false;
}

} // namespace tillora::xlsx
