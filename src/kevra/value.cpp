#include "kevra/value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "kevra/error.h"

namespace kevra {
namespace detail {

// A payload of n bytes, the first `copied` of them from bytes; the rest is the caller's to fill.
StringPayload *makeString(const char *bytes, size_t copied, size_t n) {
    void *mem = ::operator new(sizeof(StringPayload) + n + 1);
    auto *p = new (mem) StringPayload();
    p->size = static_cast<uint32_t>(n);
    if (copied) std::memcpy(p->data(), bytes, copied);
    p->data()[n] = '\0';
    return p;
}

StringPayload *makeString(const char *bytes, size_t n) { return makeString(bytes, n, n); }

void destroyString(StringPayload *p) {
    p->~StringPayload();
    ::operator delete(p);
}

struct BytesPayload : Payload {
    QByteArray bytes;
};
struct IntListPayload : Payload {
    std::vector<int64_t> items;
};
struct DoubleListPayload : Payload {
    std::vector<double> items;
};
struct BoolListPayload : Payload {
    std::vector<bool> items;
};
struct ValueListPayload : Payload {
    std::vector<Value> items;
};
struct BigIntPayload : Payload {
    mpz_class value;
};
struct LinkListPayload : Payload {
    QString boxName;
    std::vector<Value> keys;
};
struct CustomPayload : Payload {
    QString typeName;
    QByteArray data;
};

// Large maps get a hash index so that lookups stay fast; small ones are searched in order. A
// record's map (up to some thirty fields) is searched faster than an index is built for it.
constexpr size_t kMapIndexThreshold = 32;

struct MapPayload : Payload {
    std::vector<Map::Entry> entries;
    std::unique_ptr<std::unordered_map<Value, uint32_t, ValueHash>> index;

    // A NaN key equals nothing, not even itself: it is never found, so it stays out of the index.
    static bool neverEqual(const Value &key) { return key.isDouble() && std::isnan(key.toDouble()); }

    void rebuildIndex() {
        if (entries.size() <= kMapIndexThreshold) {
            index.reset();
            return;
        }
        index = std::make_unique<std::unordered_map<Value, uint32_t, ValueHash>>();
        index->reserve(entries.size());
        for (uint32_t i = 0; i < entries.size(); ++i)
            if (!neverEqual(entries[i].first)) index->emplace(entries[i].first, i);
    }
    ptrdiff_t indexOf(const Value &key) const {
        if (neverEqual(key)) return -1;
        if (index) {
            auto it = index->find(key);
            return it == index->end() ? -1 : static_cast<ptrdiff_t>(it->second);
        }
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == key) return static_cast<ptrdiff_t>(i);
        return -1;
    }
};

} // namespace detail

using namespace detail;

void validateUtf8(const char *data, size_t size) {
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    auto fail = [&](const char *what) {
        throw FormatError(QStringLiteral("%1 (at offset %2)").arg(QLatin1String(what)).arg(i));
    };
    while (i < size) {
        // Most text is ASCII: skip it eight bytes at a time.
        while (i + 8 <= size) {
            uint64_t chunk;
            std::memcpy(&chunk, s + i, 8);
            if (chunk & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= size) break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
        } else {
            fail(c >= 0x80 && c < 0xC0 ? "Unexpected extension byte" : "Bad UTF-8 encoding");
        }
        if (i + need >= size) fail("Unfinished UTF-8 octet sequence");
        for (size_t k = 1; k <= need; ++k) {
            unsigned char e = s[i + k];
            if ((e & 0xC0) != 0x80) fail("Missing extension byte");
            cp = (cp << 6) | (e & 0x3F);
        }
        if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            fail("Overlong encoding");
        if (cp >= 0xD800 && cp <= 0xDFFF) fail("Encoded surrogate");
        i += need + 1;
    }
}

Value::Value(const char *utf8) : Value(std::string_view(utf8 ? utf8 : "")) {}

Value::Value(std::string_view utf8) : kind_(Kind::String) {
    u_.p = makeString(utf8.data(), utf8.size());
}

Value::Value(const QString &s) : kind_(Kind::String) {
    // Most texts are plain ASCII: narrowed straight into the payload, with no UTF-8 copy between.
    const auto *chars = reinterpret_cast<const char16_t *>(s.utf16());
    const auto n = static_cast<size_t>(s.size());
    if (std::all_of(chars, chars + n, [](char16_t c) { return c < 0x80; })) {
        StringPayload *p = makeString(nullptr, 0, n);
        std::transform(chars, chars + n, p->data(), [](char16_t c) { return static_cast<char>(c); });
        u_.p = p;
        return;
    }
    const QByteArray b = s.toUtf8();
    u_.p = makeString(b.constData(), static_cast<size_t>(b.size()));
}

Value::Value(const Map &m) : kind_(Kind::Map) {
    u_.p = m.p_;
    m.p_->refs.fetch_add(1, std::memory_order_relaxed);
}

Value::Value(const std::vector<Value> &list) : kind_(Kind::List) {
    auto *p = new ValueListPayload();
    p->items = list;
    u_.p = p;
}

Value Value::fromUtf8(const char *data, size_t size) {
    Value v;
    v.kind_ = Kind::String;
    v.u_.p = makeString(data, size);
    return v;
}

Value Value::bytes(const QByteArray &b) {
    Value v;
    auto *p = new BytesPayload();
    p->bytes = b;
    v.kind_ = Kind::Bytes;
    v.u_.p = p;
    return v;
}

Value Value::intList(std::vector<int64_t> items) {
    Value v;
    auto *p = new IntListPayload();
    p->items = std::move(items);
    v.kind_ = Kind::IntList;
    v.u_.p = p;
    return v;
}

Value Value::doubleList(std::vector<double> items) {
    Value v;
    auto *p = new DoubleListPayload();
    p->items = std::move(items);
    v.kind_ = Kind::DoubleList;
    v.u_.p = p;
    return v;
}

Value Value::boolList(std::vector<bool> items) {
    Value v;
    auto *p = new BoolListPayload();
    p->items = std::move(items);
    v.kind_ = Kind::BoolList;
    v.u_.p = p;
    return v;
}

Value Value::stringList(const QStringList &items) {
    std::vector<Value> strings;
    strings.reserve(static_cast<size_t>(items.size()));
    for (const QString &s : items) strings.emplace_back(s);
    return stringList(std::move(strings));
}

Value Value::stringList(std::vector<Value> strings) {
    for (const Value &s : strings)
        if (!s.isString()) throw TypeError("A string list holds strings only, not " + s.typeName());
    Value v;
    auto *p = new ValueListPayload();
    p->items = std::move(strings);
    v.kind_ = Kind::StringList;
    v.u_.p = p;
    return v;
}

Value Value::list(std::vector<Value> items) {
    Value v;
    auto *p = new ValueListPayload();
    p->items = std::move(items);
    v.kind_ = Kind::List;
    v.u_.p = p;
    return v;
}

Value Value::dateTime(int64_t us, bool isUtc) {
    Value v;
    v.kind_ = Kind::DateTime;
    v.flag_ = isUtc ? 1 : 0;
    v.u_.i = us;
    return v;
}

Value Value::dateTimeWithoutTZ(int64_t us) {
    Value v;
    v.kind_ = Kind::DateTimeWithoutTZ;
    v.u_.i = us;
    return v;
}

Value Value::bigInt(const mpz_class &value) {
    Value v;
    auto *p = new BigIntPayload();
    p->value = value;
    v.kind_ = Kind::BigInt;
    v.u_.p = p;
    return v;
}

Value Value::linkList(const QString &boxName, std::vector<Value> keys) {
    Value v;
    auto *p = new LinkListPayload();
    p->boxName = boxName;
    p->keys = std::move(keys);
    v.kind_ = Kind::LinkList;
    v.u_.p = p;
    return v;
}

Value Value::custom(const QString &typeName, const QByteArray &data) {
    Value v;
    auto *p = new CustomPayload();
    p->typeName = typeName;
    p->data = data;
    v.kind_ = Kind::Custom;
    v.u_.p = p;
    return v;
}

void Value::release() noexcept {
    if (!isHeap() || !u_.p) return;
    if (u_.p->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    switch (kind_) {
    case Kind::String: destroyString(static_cast<StringPayload *>(u_.p)); break;
    case Kind::Bytes: delete static_cast<BytesPayload *>(u_.p); break;
    case Kind::IntList: delete static_cast<IntListPayload *>(u_.p); break;
    case Kind::DoubleList: delete static_cast<DoubleListPayload *>(u_.p); break;
    case Kind::BoolList: delete static_cast<BoolListPayload *>(u_.p); break;
    case Kind::StringList:
    case Kind::List: delete static_cast<ValueListPayload *>(u_.p); break;
    case Kind::Map: delete static_cast<MapPayload *>(u_.p); break;
    case Kind::BigInt: delete static_cast<BigIntPayload *>(u_.p); break;
    case Kind::LinkList: delete static_cast<LinkListPayload *>(u_.p); break;
    case Kind::Custom: delete static_cast<CustomPayload *>(u_.p); break;
    default: break;
    }
    u_.p = nullptr;
}

bool Value::isList() const noexcept {
    switch (kind_) {
    case Kind::Bytes:
    case Kind::IntList:
    case Kind::DoubleList:
    case Kind::BoolList:
    case Kind::StringList:
    case Kind::List:
    case Kind::LinkList: return true;
    default: return false;
    }
}

void Value::expect(Kind k, const char *what) const {
    if (kind_ != k)
        throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2'")
                            .arg(typeName(), QLatin1String(what)));
}

int64_t Value::toInt() const {
    expect(Kind::Int, "int");
    return u_.i;
}

double Value::toDouble() const {
    expect(Kind::Double, "double");
    return u_.d;
}

double Value::toNumber() const {
    if (kind_ == Kind::Int) return static_cast<double>(u_.i);
    expect(Kind::Double, "num");
    return u_.d;
}

bool Value::toBool() const {
    expect(Kind::Bool, "bool");
    return u_.b;
}

QString Value::toString() const {
    expect(Kind::String, "String");
    auto *p = static_cast<const StringPayload *>(u_.p);
    return QString::fromUtf8(p->data(), p->size);
}

QByteArray Value::toBytes() const {
    expect(Kind::Bytes, "Uint8List");
    return static_cast<const BytesPayload *>(u_.p)->bytes;
}

std::vector<int64_t> Value::toIntList() const {
    expect(Kind::IntList, "List<int>");
    return static_cast<const IntListPayload *>(u_.p)->items;
}

std::vector<double> Value::toDoubleList() const {
    expect(Kind::DoubleList, "List<double>");
    return static_cast<const DoubleListPayload *>(u_.p)->items;
}

std::vector<bool> Value::toBoolList() const {
    expect(Kind::BoolList, "List<bool>");
    return static_cast<const BoolListPayload *>(u_.p)->items;
}

QStringList Value::toStringList() const {
    expect(Kind::StringList, "List<String>");
    QStringList out;
    for (const Value &s : static_cast<const ValueListPayload *>(u_.p)->items) out << s.toString();
    return out;
}

std::vector<Value> Value::toList() const {
    switch (kind_) {
    case Kind::Bytes: {
        std::vector<Value> out;
        for (char c : static_cast<const BytesPayload *>(u_.p)->bytes)
            out.emplace_back(static_cast<int64_t>(static_cast<uint8_t>(c)));
        return out;
    }
    case Kind::IntList: {
        std::vector<Value> out;
        for (int64_t i : static_cast<const IntListPayload *>(u_.p)->items) out.emplace_back(i);
        return out;
    }
    case Kind::DoubleList: {
        std::vector<Value> out;
        for (double d : static_cast<const DoubleListPayload *>(u_.p)->items) out.emplace_back(d);
        return out;
    }
    case Kind::BoolList: {
        std::vector<Value> out;
        for (bool b : static_cast<const BoolListPayload *>(u_.p)->items) out.emplace_back(bool(b));
        return out;
    }
    case Kind::StringList:
    case Kind::List: return static_cast<const ValueListPayload *>(u_.p)->items;
    case Kind::LinkList: return static_cast<const LinkListPayload *>(u_.p)->keys;
    default: expect(Kind::List, "List<dynamic>"); return {};
    }
}

size_t Value::listSize() const {
    switch (kind_) {
    case Kind::Bytes: return static_cast<size_t>(static_cast<const BytesPayload *>(u_.p)->bytes.size());
    case Kind::IntList: return static_cast<const IntListPayload *>(u_.p)->items.size();
    case Kind::DoubleList: return static_cast<const DoubleListPayload *>(u_.p)->items.size();
    case Kind::BoolList: return static_cast<const BoolListPayload *>(u_.p)->items.size();
    case Kind::StringList:
    case Kind::List: return static_cast<const ValueListPayload *>(u_.p)->items.size();
    case Kind::LinkList: return static_cast<const LinkListPayload *>(u_.p)->keys.size();
    default: expect(Kind::List, "List<dynamic>"); return 0;
    }
}

std::optional<Value> mapEntry(const Value &value, std::string_view key) {
    if (!value.isMap()) return std::nullopt;
    const Map map = value.toMap();
    const Value *found = map.find(key);
    return found ? std::optional<Value>(*found) : std::nullopt;
}

Map Value::toMap() const {
    expect(Kind::Map, "Map<dynamic, dynamic>");
    u_.p->refs.fetch_add(1, std::memory_order_relaxed);
    return Map(static_cast<MapPayload *>(u_.p));
}

int64_t Value::microsecondsSinceEpoch() const {
    if (!isDateTime()) expect(Kind::DateTime, "DateTime");
    return u_.i;
}

bool Value::isUtc() const {
    if (!isDateTime()) expect(Kind::DateTime, "DateTime");
    return kind_ == Kind::DateTime && flag_ != 0;
}

mpz_class Value::toBigInt() const {
    expect(Kind::BigInt, "BigInt");
    return static_cast<const BigIntPayload *>(u_.p)->value;
}

QString Value::linkBoxName() const {
    expect(Kind::LinkList, "KevraList");
    return static_cast<const LinkListPayload *>(u_.p)->boxName;
}

std::vector<Value> Value::linkKeys() const {
    expect(Kind::LinkList, "KevraList");
    return static_cast<const LinkListPayload *>(u_.p)->keys;
}

QByteArray Value::customData() const {
    expect(Kind::Custom, "custom");
    return static_cast<const CustomPayload *>(u_.p)->data;
}

QString Value::typeName() const {
    switch (kind_) {
    case Kind::Null: return QStringLiteral("Null");
    case Kind::Int: return QStringLiteral("int");
    case Kind::Double: return QStringLiteral("double");
    case Kind::Bool: return QStringLiteral("bool");
    case Kind::String: return QStringLiteral("String");
    case Kind::Bytes: return QStringLiteral("Uint8List");
    case Kind::IntList: return QStringLiteral("List<int>");
    case Kind::DoubleList: return QStringLiteral("List<double>");
    case Kind::BoolList: return QStringLiteral("List<bool>");
    case Kind::StringList: return QStringLiteral("List<String>");
    case Kind::List: return QStringLiteral("List<dynamic>");
    case Kind::Map: return QStringLiteral("Map<dynamic, dynamic>");
    case Kind::DateTime: return QStringLiteral("DateTime");
    case Kind::DateTimeWithoutTZ: return QStringLiteral("DateTimeWithoutTZ");
    case Kind::BigInt: return QStringLiteral("BigInt");
    case Kind::LinkList: return QStringLiteral("KevraList");
    case Kind::Custom: return static_cast<const CustomPayload *>(u_.p)->typeName;
    }
    return QStringLiteral("unknown");
}

QString Value::debugString() const {
    switch (kind_) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Int: return QString::number(u_.i);
    case Kind::Double: return QString::number(u_.d, 'g', 17) + (std::floor(u_.d) == u_.d && std::isfinite(u_.d) ? ".0" : "");
    case Kind::Bool: return u_.b ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::String: return '"' + toString() + '"';
    case Kind::Map: {
        QStringList parts;
        for (const auto &e : toMap()) parts << e.first.debugString() + ": " + e.second.debugString();
        return '{' + parts.join(", ") + '}';
    }
    case Kind::DateTime:
    case Kind::DateTimeWithoutTZ:
        return QStringLiteral("%1(%2us%3)").arg(typeName()).arg(u_.i).arg(isUtc() ? " UTC" : "");
    case Kind::BigInt: return QString::fromStdString(toBigInt().get_str());
    case Kind::Custom: return typeName() + "(" + QString::fromLatin1(customData().toHex()) + ")";
    default: {
        QStringList parts;
        for (const Value &e : toList()) parts << e.debugString();
        return typeName() + '[' + parts.join(", ") + ']';
    }
    }
}

bool operator==(const Value &a, const Value &b) {
    if (a.kind_ != b.kind_) return false;
    using K = Value::Kind;
    switch (a.kind_) {
    case K::Null: return true;
    case K::Int: return a.u_.i == b.u_.i;
    case K::Double: return a.u_.d == b.u_.d;
    case K::Bool: return a.u_.b == b.u_.b;
    case K::DateTime: return a.u_.i == b.u_.i && a.flag_ == b.flag_;
    case K::DateTimeWithoutTZ: return a.u_.i == b.u_.i;
    default: break;
    }
    if (a.u_.p == b.u_.p) return true;
    switch (a.kind_) {
    case K::String: {
        auto *x = static_cast<const StringPayload *>(a.u_.p);
        auto *y = static_cast<const StringPayload *>(b.u_.p);
        return x->size == y->size && std::memcmp(x->data(), y->data(), x->size) == 0;
    }
    case K::Bytes: return static_cast<const BytesPayload *>(a.u_.p)->bytes == static_cast<const BytesPayload *>(b.u_.p)->bytes;
    case K::IntList: return static_cast<const IntListPayload *>(a.u_.p)->items == static_cast<const IntListPayload *>(b.u_.p)->items;
    case K::DoubleList: return static_cast<const DoubleListPayload *>(a.u_.p)->items == static_cast<const DoubleListPayload *>(b.u_.p)->items;
    case K::BoolList: return static_cast<const BoolListPayload *>(a.u_.p)->items == static_cast<const BoolListPayload *>(b.u_.p)->items;
    case K::StringList:
    case K::List: return static_cast<const ValueListPayload *>(a.u_.p)->items == static_cast<const ValueListPayload *>(b.u_.p)->items;
    case K::Map: return a.toMap() == b.toMap();
    case K::BigInt: return static_cast<const BigIntPayload *>(a.u_.p)->value == static_cast<const BigIntPayload *>(b.u_.p)->value;
    case K::LinkList: {
        auto *x = static_cast<const LinkListPayload *>(a.u_.p);
        auto *y = static_cast<const LinkListPayload *>(b.u_.p);
        return x->boxName == y->boxName && x->keys == y->keys;
    }
    case K::Custom: {
        auto *x = static_cast<const CustomPayload *>(a.u_.p);
        auto *y = static_cast<const CustomPayload *>(b.u_.p);
        return x->typeName == y->typeName && x->data == y->data;
    }
    default: return false;
    }
}

size_t Value::hash() const {
    auto mix = [](size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
    size_t h = static_cast<size_t>(kind_) * 0x100000001b3ULL;
    switch (kind_) {
    case Kind::Null: return h;
    case Kind::Int:
    case Kind::DateTimeWithoutTZ: return mix(h, std::hash<int64_t>()(u_.i));
    case Kind::DateTime: return mix(mix(h, std::hash<int64_t>()(u_.i)), flag_);
    case Kind::Double: return mix(h, std::hash<double>()(u_.d));
    case Kind::Bool: return mix(h, u_.b);
    case Kind::String: return mix(h, std::hash<std::string_view>()(utf8()));
    case Kind::Map: {
        Map m = toMap();
        for (const auto &e : m) h = mix(mix(h, e.first.hash()), e.second.hash());
        return h;
    }
    case Kind::BigInt: return mix(h, std::hash<std::string>()(toBigInt().get_str()));
    case Kind::Custom: return mix(h, qHash(customData()));
    default:
        for (const Value &e : toList()) h = mix(h, e.hash());
        return h;
    }
}

// ---- Map ----

Map::Map() : p_(new MapPayload()) {}

Map::Map(std::initializer_list<Entry> entries) : p_(new MapPayload()) {
    for (const auto &e : entries) insert(e.first, e.second);
}

Map::Map(const Map &o) noexcept : p_(o.p_) { p_->refs.fetch_add(1, std::memory_order_relaxed); }
Map::Map(Map &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }

Map &Map::operator=(const Map &o) noexcept {
    if (this != &o) {
        o.p_->refs.fetch_add(1, std::memory_order_relaxed);
        this->~Map();
        p_ = o.p_;
    }
    return *this;
}

Map &Map::operator=(Map &&o) noexcept {
    if (this != &o) {
        this->~Map();
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

Map::~Map() {
    if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
    p_ = nullptr;
}

void Map::detach() {
    if (!p_) {
        p_ = new MapPayload();
        return;
    }
    if (p_->refs.load(std::memory_order_acquire) == 1) return;
    auto *copy = new MapPayload();
    copy->entries = p_->entries;
    copy->rebuildIndex();
    this->~Map();
    p_ = copy;
}

size_t Map::size() const noexcept { return p_ ? p_->entries.size() : 0; }

void Map::insert(const Value &key, const Value &value) {
    detach();
    ptrdiff_t i = p_->indexOf(key);
    if (i >= 0) {
        p_->entries[static_cast<size_t>(i)].second = value;
        return;
    }
    append(key, value);
}

void Map::append(const Value &key, const Value &value) {
    detach();
    p_->entries.emplace_back(key, value);
    if (p_->index) {
        if (!MapPayload::neverEqual(key)) p_->index->emplace(key, static_cast<uint32_t>(p_->entries.size() - 1));
    }
    else if (p_->entries.size() > kMapIndexThreshold)
        p_->rebuildIndex();
}

bool Map::remove(const Value &key) {
    detach();
    ptrdiff_t i = p_->indexOf(key);
    if (i < 0) return false;
    p_->entries.erase(p_->entries.begin() + i);
    p_->rebuildIndex();
    return true;
}

void Map::reserve(size_t n) {
    detach();
    p_->entries.reserve(n);
}

const Value *Map::find(const Value &key) const {
    if (!p_) return nullptr;
    ptrdiff_t i = p_->indexOf(key);
    return i < 0 ? nullptr : &p_->entries[static_cast<size_t>(i)].second;
}

const Value *Map::find(std::string_view utf8Key) const {
    if (!p_) return nullptr;
    if (p_->index) return find(Value(utf8Key));
    for (const auto &e : p_->entries)
        if (e.first.isString() && e.first.utf8() == utf8Key) return &e.second;
    return nullptr;
}

Value Map::value(const Value &key, const Value &defaultValue) const {
    const Value *v = find(key);
    return v ? *v : defaultValue;
}

Value Map::value(const char *utf8Key, const Value &defaultValue) const {
    const Value *v = find(std::string_view(utf8Key));
    return v ? *v : defaultValue;
}

const Map::Entry *Map::begin() const noexcept { return p_ ? p_->entries.data() : nullptr; }
const Map::Entry *Map::end() const noexcept { return p_ ? p_->entries.data() + p_->entries.size() : nullptr; }

std::vector<Value> Map::keys() const {
    std::vector<Value> out;
    for (const auto &e : *this) out.push_back(e.first);
    return out;
}

std::vector<Value> Map::values() const {
    std::vector<Value> out;
    for (const auto &e : *this) out.push_back(e.second);
    return out;
}

bool operator==(const Map &a, const Map &b) {
    if (a.p_ == b.p_) return true;
    if (a.size() != b.size()) return false;
    const auto *x = a.begin();
    const auto *y = b.begin();
    for (size_t i = 0; i < a.size(); ++i)
        if (x[i].first != y[i].first || x[i].second != y[i].second) return false;
    return true;
}

} // namespace kevra
