#pragma once

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "kevra/value.h"
#include "utils/read_error.h"

namespace tillora {

using kevra::Map;
using kevra::Value;

// A stored record of the wrong shape: a value of the wrong kind, a missing required key, an
// enumeration position or name that does not exist. Reading such a record fails loudly, as a
// damaged record.
class RecordError : public ReadFailure {
public:
    explicit RecordError(const QString &message) : ReadFailure({ReadErrorKind::damaged, {}, message}) {}
    const QString &message() const noexcept { return error().reason; }
};

// Records are values: copyWith gives a changed copy.
//   auto paid = bill.copyWith([](BillModel &b) { b.paidAmount = 10.0; });
template <typename Self>
struct CopyWith {
    template <typename F>
    Self copyWith(F &&change) const {
        Self copy = static_cast<const Self &>(*this);
        std::forward<F>(change)(copy);
        return copy;
    }
};

namespace record {

// The value under a key of a stored map; null when absent.
Value field(const Map &m, const char *key);
bool has(const Map &m, const char *key); // present and not null

// Required fields: absent or null fails, as does a value of another kind.
QString reqString(const Map &m, const char *key);
double reqNum(const Map &m, const char *key);    // an integer or a floating-point number

// Optional fields: none when absent or null; a value of another kind fails.
std::optional<QString> optString(const Map &m, const char *key);
std::optional<double> optDouble(const Map &m, const char *key);
std::optional<double> optNum(const Map &m, const char *key);
std::optional<int64_t> optInt(const Map &m, const char *key);
std::optional<bool> optBool(const Map &m, const char *key);
std::optional<Map> optMap(const Map &m, const char *key);
std::optional<std::vector<Value>> optList(const Map &m, const char *key);

// Fields with a default for absent or null.
QString stringOr(const Map &m, const char *key, const QString &fallback);
double numOr(const Map &m, const char *key, double fallback);
int64_t intOr(const Map &m, const char *key, int64_t fallback);
bool boolOr(const Map &m, const char *key, bool fallback);

// Converts a value read from a record, naming the key in the error.
QString asString(const Value &v, const char *key);
double asDouble(const Value &v, const char *key);
double asNum(const Value &v, const char *key);
int64_t asInt(const Value &v, const char *key);
bool asBool(const Value &v, const char *key);
Map asMap(const Value &v, const char *key);
std::vector<Value> asList(const Value &v, const char *key);

// A stored map whose keys must all be texts (every stored record, and free-form record fields).
Map asTextKeyedMap(const Value &v, const char *key);

// Enumerations stored by position.
int enumByIndex(const Value &v, int count, const char *key);

// The map key for a field name. The keys of a thread's records are made once and shared by
// every map it builds: a record's fields are the same few texts, and 10,000 products would
// otherwise hold 190,000 copies of them.
Value fieldKey(const char *name);

// Builds maps with keys in the order they are added.
class MapBuilder {
public:
    MapBuilder() = default;
    // Room for this many fields at once, so a large record is not moved as it grows.
    explicit MapBuilder(size_t fields) { map_.reserve(fields); }
    MapBuilder &operator()(const char *key, const Value &value) {
        map_.append(fieldKey(key), value);
        return *this;
    }
    // Writes the key only when the value is present.
    template <typename T>
    MapBuilder &optional(const char *key, const std::optional<T> &value) {
        if (value) map_.append(fieldKey(key), Value(*value));
        return *this;
    }
    // Writes the key with null when the value is absent.
    template <typename T>
    MapBuilder &nullable(const char *key, const std::optional<T> &value) {
        map_.append(fieldKey(key), value ? Value(*value) : Value());
        return *this;
    }
    operator Map() const { return map_; }

private:
    Map map_;
};

} // namespace record
} // namespace tillora
