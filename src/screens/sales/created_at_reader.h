#pragma once

#include <optional>

#include <QHash>
#include <QtGlobal>

#include "kevra/value.h"

namespace tillora {

// A stored bill's createdAt in ms since the epoch, as BillDB::createdAtMsOf gives it, with one
// time-zone conversion per local clock hour instead of one per bill: each conversion takes the C
// library's time-zone lock, on which the threads sorting a month of bills would otherwise queue.
// One per thread.
class CreatedAtReader {
public:
    qint64 operator()(const kevra::Value &stored);

private:
    // Local hour (Julian day * 24 + hour) -> the instant its first millisecond names; none when the
    // hour holds a change of offset, whose readings are converted one by one.
    QHash<qint64, std::optional<qint64>> hourStarts_;
};

} // namespace tillora
