/*
 * Maps type ids 0 to 255 to adapters and implements the three built-in ones: two date-time forms
 * stored as float64 milliseconds, and big integers stored as length-prefixed decimal text. The
 * registry keeps adapters in a vector in registration order, plus a 256-entry index from id to
 * position; registering an id again replaces its adapter in place. Lookup by value prefers an
 * exact type name and falls back to the subtype rule of valueIsOfType. Writers round microseconds
 * down to whole milliseconds, and readers reject out-of-range dates and malformed digits.
 */
#include "kevra/binary/type_registry.h"

#include <cmath>

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/binary_writer.h"
#include "kevra/error.h"

namespace kevra {

bool valueIsOfType(const Value &value, const QString &typeName) {
    if (value.typeName() == typeName) return true;
    // A zone-less date-time is a date-time too.
    return typeName == QLatin1String("DateTime") && value.kind() == Value::Kind::DateTimeWithoutTZ;
}

// A repeated id keeps its position and typeId, so adapters() order and the index stay valid.
void TypeRegistryImpl::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    const int id = adapter->typeId();
    if (id < 0 || id > 255) throw KevraError(QStringLiteral("TypeId %1 not allowed.").arg(id));
    const int existing = byId_[static_cast<size_t>(id)];
    if (existing >= 0) {
        adapters_[static_cast<size_t>(existing)].adapter = std::move(adapter);
        return;
    }
    byId_[static_cast<size_t>(id)] = static_cast<int>(adapters_.size());
    adapters_.push_back({std::move(adapter), id});
}

// An id outside the range yields null instead of throwing, the same as an unregistered id.
const ResolvedAdapter *TypeRegistryImpl::findAdapterForTypeId(int typeId) const {
    if (typeId < 0 || typeId > 255) return nullptr;
    const int i = byId_[static_cast<size_t>(typeId)];
    return i < 0 ? nullptr : &adapters_[static_cast<size_t>(i)];
}

// Example: a zone-less date-time matches DateTimeAdapter in the first pass, though
// DateTimeWithTimezoneAdapter, registered first, would also match in the second.
const ResolvedAdapter *TypeRegistryImpl::findAdapterForValue(const Value &value) const {
    const QString own = value.typeName();
    for (const auto &r : adapters_)
        if (r.adapter->valueType() == own) return &r;
    for (const auto &r : adapters_)
        if (valueIsOfType(value, r.adapter->valueType())) return &r;
    return nullptr;
}

namespace {

constexpr int64_t kMaxDateMillis = 8640000000000000LL;

// Rounds toward negative infinity: 2500 gives 2, while -1500 divides to -1, leaves remainder -500,
// and becomes -2.
int64_t floorMillis(int64_t us) {
    int64_t ms = us / 1000;
    if (us % 1000 < 0) --ms;
    return ms;
}

// The bound is inclusive at both plus and minus kMaxDateMillis.
int64_t readMillis(BinaryReaderImpl &reader) {
    const int64_t ms = storedDoubleToInt(reader.readDouble());
    if (ms > kMaxDateMillis || ms < -kMaxDateMillis)
        throw RangeError(QStringLiteral("Date out of range: %1 ms since the epoch.").arg(ms));
    return ms;
}

} // namespace

Value DateTimeWithTimezoneAdapter::read(BinaryReaderImpl &reader) const {
    const int64_t ms = readMillis(reader);
    const bool utc = reader.readByte() != 0;
    // Any nonzero flag byte means UTC.
    return Value::dateTime(ms * 1000, utc);
}

void DateTimeWithTimezoneAdapter::write(BinaryWriterImpl &writer, const Value &value) const {
    // Below a millisecond is lost: 1999 microseconds is written as 1 ms and read back as 1000.
    writer.writeDouble(static_cast<double>(floorMillis(value.microsecondsSinceEpoch())));
    writer.writeByte(value.isUtc() ? 1 : 0);
}

Value DateTimeAdapter::read(BinaryReaderImpl &reader) const {
    return Value::dateTimeWithoutTZ(readMillis(reader) * 1000);
}

void DateTimeAdapter::write(BinaryWriterImpl &writer, const Value &value) const {
    writer.writeDouble(static_cast<double>(floorMillis(value.microsecondsSinceEpoch())));
}

Value BigIntAdapter::read(BinaryReaderImpl &reader) const {
    // Accepts non-empty digits with an optional leading minus followed by at least one digit:
    // "-12" passes, while "-", "1-2" and empty text throw.
    const size_t n = reader.readByte();
    const std::string_view text = reader.readRaw(n);
    bool ok = !text.empty();
    for (size_t i = 0; ok && i < text.size(); ++i)
        ok = (text[i] >= '0' && text[i] <= '9') || (i == 0 && text[i] == '-' && text.size() > 1);
    if (!ok) throw FormatError(QStringLiteral("Could not parse BigInt: \"%1\"").arg(QString::fromLatin1(text.data(), static_cast<int>(text.size()))));
    return Value::bigInt(mpz_class(std::string(text), 10));
}

void BigIntAdapter::write(BinaryWriterImpl &writer, const Value &value) const {
    const std::string text = value.toBigInt().get_str(10);
    // The count is one byte, so the text, minus sign included, is limited to 255 characters.
    if (text.size() > 255)
        throw KevraError(QStringLiteral("Cannot write a big integer of %1 characters: at most 255 fit.").arg(text.size()));
    writer.writeByte(static_cast<uint8_t>(text.size()));
    writer.writeBytes(text.data(), text.size());
}

void registerBuiltInAdapters(TypeRegistryImpl &registry) {
    registry.registerAdapter(std::make_shared<DateTimeWithTimezoneAdapter>());
    registry.registerAdapter(std::make_shared<DateTimeAdapter>());
    registry.registerAdapter(std::make_shared<BigIntAdapter>());
}

} // namespace kevra
