#pragma once

#include <optional>

#include <QString>

#include "kevra/key.h"
#include "kevra/value.h"

namespace tillora {

// Whether a write can go to a registry box: the key is one the store accepts, and a value decodes as
// the record its box holds, read as the data-access classes read it (a bill in "bBills", a table or
// the section list in "bTables", the invoice counter of "bMain" an integer, ...). A deletion needs only
// its key. Boxes without a record of their own take any value. Throws with the reason when it cannot.
void checkRecordWrite(const QString &box, const kevra::Key &key, const std::optional<kevra::Value> &value);

} // namespace tillora
