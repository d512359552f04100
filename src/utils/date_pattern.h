#pragma once

#include <QDateTime>
#include <QString>

namespace tillora {

// time formatted by an ICU date pattern with the en_US locale, from the time's own date and
// time fields (local time for a local QDateTime): "yyyyMMdd_HHmm" -> "20250307_0905",
// "MMM" -> "Mar", "EEE" -> "Fri". Zone letters are not supported (they would show GMT).
// Throws std::invalid_argument for a pattern ICU refuses and std::out_of_range for an invalid time.
QString formatPattern(const QDateTime &time, const QString &pattern);

} // namespace tillora
