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
    if (!std::isfinite(v)) return shortestText(v);
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::fabs(v) > kExact) {
        QString text = shortestText(v);
        if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
        return text;
    }
    if (v == std::trunc(v)) return QString::number(qint64(v));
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

QString serialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return numberCellText(QString::number(serial, 'g', 17));
    // Whole seconds; the 1900 system counts from 1899-12-30 (its false 1900-02-29 included).
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate day = epoch.addDays(seconds / 86400);
    const qint64 inDay = seconds % 86400;
    const QTime time = QTime(0, 0).addSecs(int(inDay));
    if (serial < 1.0 && !date1904) return time.toString(QStringLiteral("HH:mm:ss"));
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
