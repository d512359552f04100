#pragma once

#include <QString>

namespace tillora {

// Ids made from the clock in milliseconds (tables, sections, table orders). Two records made in one
// millisecond would share a key and the second would overwrite the first, so a value is never issued
// twice in a run: when the clock has not moved past the last one, the next millisecond is taken.
qint64 nextMillisId();
QString nextMillisIdText();

} // namespace tillora
