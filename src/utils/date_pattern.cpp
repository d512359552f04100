#include "utils/date_pattern.h"

#include <limits>
#include <stdexcept>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tillora {

namespace {

icu::UnicodeString toUnicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString formatPattern(const QDateTime &time, const QString &pattern)
{
    if (!time.isValid())
        throw std::out_of_range("formatPattern: invalid date-time");
    // ICU is given the fields themselves in a calendar on GMT, so its own idea of the system zone
    // cannot disagree with Qt's.
    const QDate d = time.date();
    const QTime t = time.time();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("en", "US");
    icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), locale, status);
    if (U_FAILURE(status))
        throw std::runtime_error("formatPattern: no ICU calendar");
    calendar.clear();
    // Proleptic Gregorian like QDate, also before 1582.
    calendar.setGregorianChange(-std::numeric_limits<double>::max(), status);
    // QDate has no year 0: its year -1 is ICU's extended year 0.
    calendar.set(UCAL_EXTENDED_YEAR, d.year() < 0 ? d.year() + 1 : d.year());
    calendar.set(UCAL_MONTH, d.month() - 1);
    calendar.set(UCAL_DATE, d.day());
    calendar.set(UCAL_HOUR_OF_DAY, t.hour());
    calendar.set(UCAL_MINUTE, t.minute());
    calendar.set(UCAL_SECOND, t.second());
    calendar.set(UCAL_MILLISECOND, t.msec());

    icu::SimpleDateFormat format(toUnicode(pattern), locale, status);
    if (U_FAILURE(status))
        throw std::invalid_argument("formatPattern: invalid pattern \"" + pattern.toStdString() + "\"");
    icu::UnicodeString out;
    // Unknown pattern letters are only found while formatting.
    format.format(calendar, out, nullptr, status);
    if (U_FAILURE(status))
        throw std::invalid_argument("formatPattern: invalid pattern \"" + pattern.toStdString() + "\"");
    return fromUnicode(out);
}

} // namespace tillora
