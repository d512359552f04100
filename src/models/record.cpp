/*
 * Implements the typed readers every model's fromMap uses, and the field keys MapBuilder uses.
 * Each reader looks its key up once and treats absent and null alike. It converts through an as*
 * check that throws RecordError naming the key and the kind found. The req, opt and Or variants
 * differ only in what absence gives. fieldKey keeps a per-thread cache of key values.
 */
#include "models/record.h"

#include <string_view>
#include <unordered_map>

namespace tillora::record {

namespace {

// The message names the field, the kind wanted, and v.typeName() for the kind found.
[[noreturn]] void wrongKind(const Value &v, const char *key, const char *expected) {
    throw RecordError(QStringLiteral("Field \"%1\": expected %2, found %3")
                          .arg(QLatin1String(key), QLatin1String(expected), v.typeName()));
}

[[noreturn]] void missing(const char *key) {
    throw RecordError(QStringLiteral("Field \"%1\" is required but missing").arg(QLatin1String(key)));
}

} // namespace

// Cannot tell an absent key from a stored null; only Map::find can.
Value field(const Map &m, const char *key) { return m.value(key); }

bool has(const Map &m, const char *key) {
    const Value *v = m.find(key);
    return v && !v->isNull();
}

QString asString(const Value &v, const char *key) {
    if (!v.isString()) wrongKind(v, key, "String");
    return v.toString();
}

double asDouble(const Value &v, const char *key) {
    if (!v.isDouble()) wrongKind(v, key, "double");
    return v.toDouble();
}

double asNum(const Value &v, const char *key) {
    // The num kind differs from asDouble: it checks isNumber where asDouble checks isDouble.
    if (!v.isNumber()) wrongKind(v, key, "num");
    return v.toNumber();
}

int64_t asInt(const Value &v, const char *key) {
    if (!v.isInt()) wrongKind(v, key, "int");
    return v.toInt();
}

bool asBool(const Value &v, const char *key) {
    if (!v.isBool()) wrongKind(v, key, "bool");
    return v.toBool();
}

Map asMap(const Value &v, const char *key) {
    if (!v.isMap()) wrongKind(v, key, "Map");
    return v.toMap();
}

std::vector<Value> asList(const Value &v, const char *key) {
    if (!v.isList()) wrongKind(v, key, "List");
    return v.toList();
}

// A missing key and a null value both throw the missing-field error before any kind check runs.
#define TILLORA_REQ(name, type, conv)                                                                                  \
    type name(const Map &m, const char *key) {                                                                         \
        const Value *v = m.find(key);                                                                                  \
        if (!v || v->isNull()) missing(key);                                                                           \
        return conv(*v, key);                                                                                          \
    }
#define TILLORA_OPT(name, type, conv)                                                                                  \
    std::optional<type> name(const Map &m, const char *key) {                                                          \
        const Value *v = m.find(key);                                                                                  \
        if (!v || v->isNull()) return std::nullopt;                                                                    \
        return conv(*v, key);                                                                                          \
    }

// reqNum and optNum accept any number; optDouble differs from optNum only by converting through
// asDouble.
TILLORA_REQ(reqString, QString, asString)
TILLORA_REQ(reqNum, double, asNum)
TILLORA_OPT(optString, QString, asString)
TILLORA_OPT(optDouble, double, asDouble)
TILLORA_OPT(optNum, double, asNum)
TILLORA_OPT(optInt, int64_t, asInt)
TILLORA_OPT(optBool, bool, asBool)
TILLORA_OPT(optMap, Map, asMap)
TILLORA_OPT(optList, std::vector<Value>, asList)

#undef TILLORA_REQ
#undef TILLORA_OPT

QString stringOr(const Map &m, const char *key, const QString &fallback) { return optString(m, key).value_or(fallback); }
// The Or readers throw on a wrong kind just as the opt readers do; only absence and null fall
// back.
double numOr(const Map &m, const char *key, double fallback) { return optNum(m, key).value_or(fallback); }
int64_t intOr(const Map &m, const char *key, int64_t fallback) { return optInt(m, key).value_or(fallback); }
bool boolOr(const Map &m, const char *key, bool fallback) { return optBool(m, key).value_or(fallback); }

Value fieldKey(const char *name) {
    // Field names are few; the bound only keeps a caller that makes up names from growing it.
    constexpr size_t kMaxKeys = 1024;
    // thread_local gives each thread its own cache, so lookups take no lock.
    thread_local std::unordered_map<std::string_view, Value> keys;
    const std::string_view text(name);
    // A name seen before returns the cached value instead of building a new key.
    if (const auto found = keys.find(text); found != keys.end()) return found->second;
    Value key(text);
    // Once 1024 names are cached, further new names are still built and returned, just not kept.
    if (keys.size() < kMaxKeys) keys.emplace(key.utf8(), key); // the view is of the key's own bytes
    return key;
}

Map asTextKeyedMap(const Value &v, const char *key) {
    Map m = asMap(v, key);
    // Every key is checked before the map is returned. A single non-text key throws, naming the
    // field and the key's kind.
    for (const auto &[k, value] : m)
        if (!k.isString())
            throw RecordError(QStringLiteral("Field \"%1\": expected String keys, found %2")
                                  .arg(QLatin1String(key), k.typeName()));
    return m;
}

int enumByIndex(const Value &v, int count, const char *key) {
    const int64_t i = asInt(v, key);
    // Example with count 4: positions 0 to 3 pass, while 4 or -1 throws with "0 to 3". A
    // non-integer throws earlier, from asInt.
    if (i < 0 || i >= count)
        throw RecordError(QStringLiteral("Field \"%1\": position %2 is out of range 0 to %3")
                              .arg(QLatin1String(key))
                              .arg(i)
                              .arg(count - 1));
    return static_cast<int>(i);
}

} // namespace tillora::record
