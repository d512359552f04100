#pragma once

#include <QString>

#include "models/record.h"

namespace tillora {

// A named, coloured group of tables. All sections are stored together, as one list of
// section maps, under the key "sections" of the tables box.
struct Section {
    static constexpr qint64 kOpaqueWhite = 4294967295; // 0xFFFFFFFF: alpha, red, green and blue all 255

    QString id;   // creation time in milliseconds since the epoch, as decimal text
    QString name;
    qint64 color = kOpaqueWhite; // a 32-bit ARGB colour

    // Absent or none keys read as their defaults; a value of the wrong kind throws RecordError.
    static Section fromMap(const Map &map);
    Map toMap() const;

    friend bool operator==(const Section &, const Section &) = default;
};

} // namespace tillora
