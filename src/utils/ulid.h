#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QtGlobal>

namespace tillora {

// The 80 random bits of a ULID, most significant byte first.
using UlidRandomness = std::array<quint8, 10>;

// The canonical 26-character text (Crockford base32, upper case) of a ULID made of a time in
// milliseconds since the epoch and its randomness. Throws std::out_of_range for a time that is
// negative or does not fit 48 bits.
QString ulidText(qint64 msecsSinceEpoch, const UlidRandomness &randomness);

// A new ULID: the clock's current time and 80 bits from the system's secure random source.
QString newUlid();

// The identifier of new records: a new ULID.
QString uuid();

// A random UUID version 4 as text without braces, such as "1b4e28ba-2fa1-41d2-883f-0016d3cca427".
QString uuidV4();

// The time part of a canonical ULID text, or none when the text is not one (lower case is accepted).
std::optional<qint64> ulidTime(const QString &text);

} // namespace tillora
