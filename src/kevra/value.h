#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gmpxx.h>

namespace kevra {

class Value;
class Map;

namespace detail {

// Shared, immutable payload of a heap-held value. Copies of a Value share it. A payload inside a
// decoded value's arena (one allocation for the whole value) is counted by the arena: `back` is its
// distance in bytes from the arena's header, 0 for a payload that counts itself.
struct Payload {
    mutable std::atomic<int32_t> refs{1};
    int32_t back = 0;
};

// The payload whose count holds p alive.
inline Payload *owner(Payload *p) noexcept {
    return p->back ? reinterpret_cast<Payload *>(reinterpret_cast<char *>(p) - p->back) : p;
}
inline void retainPayload(Payload *p) noexcept { owner(p)->refs.fetch_add(1, std::memory_order_relaxed); }

// The UTF-8 bytes live right behind the header, in the same allocation.
struct StringPayload : Payload {
    uint32_t size;
    const char *data() const { return reinterpret_cast<const char *>(this + 1); }
    char *data() { return reinterpret_cast<char *>(this + 1); }
};
struct BytesPayload;
struct IntListPayload;
struct DoubleListPayload;
struct BoolListPayload;
struct ValueListPayload;
struct MapPayload;
struct BigIntPayload;
struct LinkListPayload;
struct CustomPayload;
struct ValueAccess;

} // namespace detail

// A storable value: null, integer, floating-point number, boolean, string, byte array, the typed
// lists, a general list, an insertion-ordered map, the two date-times and a big integer. Integers and
// floating-point numbers are distinct kinds. Copies are cheap: heavy payloads are shared and immutable.
class Value {
public:
    enum class Kind : uint8_t {
        Null,
        Int,
        Double,
        Bool,
        String,
        Bytes,
        IntList,
        DoubleList,
        BoolList,
        StringList,
        List,
        Map,
        DateTime,          // a date-time with a UTC flag
        DateTimeWithoutTZ, // a date-time that is always local time
        BigInt,
        LinkList,          // read-only list of links into another box
        Custom,            // a value of a type that only a registered adapter can store
    };

    Value() noexcept : kind_(Kind::Null) { u_.i = 0; }
    Value(std::nullptr_t) noexcept : Value() {}
    Value(bool b) noexcept : kind_(Kind::Bool) { u_.i = 0; u_.b = b; }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                               !std::is_same_v<T, char>, int> = 0>
    Value(T i) noexcept : kind_(Kind::Int) { u_.i = static_cast<int64_t>(i); }
    Value(double d) noexcept : kind_(Kind::Double) { u_.d = d; }
    Value(float d) noexcept : Value(static_cast<double>(d)) {}
    Value(const char *utf8);
    Value(std::string_view utf8);
    Value(const QString &s);
    Value(QLatin1StringView s) : Value(QString(s)) {}
    Value(const Map &m);
    Value(const std::vector<Value> &list);
    Value(std::initializer_list<Value>) = delete; // ambiguous: say list() or Map
    template <typename T> Value(T *) = delete;    // no pointer may turn into a bool

    static Value fromUtf8(const char *data, size_t size);
    static Value bytes(const QByteArray &b);
    static Value intList(std::vector<int64_t> v);
    static Value doubleList(std::vector<double> v);
    static Value boolList(std::vector<bool> v);
    static Value stringList(const QStringList &v);
    static Value stringList(std::vector<Value> strings); // each a string
    static Value list(std::vector<Value> v);
    static Value dateTime(int64_t microsecondsSinceEpoch, bool isUtc);
    static Value dateTimeWithoutTZ(int64_t microsecondsSinceEpoch);
    static Value bigInt(const mpz_class &v);
    static Value linkList(const QString &boxName, std::vector<Value> keys);
    static Value custom(const QString &typeName, const QByteArray &data);

    Value(const Value &o) noexcept : kind_(o.kind_), flag_(o.flag_), u_(o.u_) { retain(); }
    Value(Value &&o) noexcept : kind_(o.kind_), flag_(o.flag_), u_(o.u_) {
        o.kind_ = Kind::Null;
        o.u_.i = 0;
    }
    Value &operator=(const Value &o) noexcept {
        if (this != &o) {
            o.retain();
            release();
            kind_ = o.kind_;
            flag_ = o.flag_;
            u_ = o.u_;
        }
        return *this;
    }
    Value &operator=(Value &&o) noexcept {
        if (this != &o) {
            release();
            kind_ = o.kind_;
            flag_ = o.flag_;
            u_ = o.u_;
            o.kind_ = Kind::Null;
            o.u_.i = 0;
        }
        return *this;
    }
    ~Value() { release(); }

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }
    bool isInt() const noexcept { return kind_ == Kind::Int; }
    bool isDouble() const noexcept { return kind_ == Kind::Double; }
    bool isNumber() const noexcept { return kind_ == Kind::Int || kind_ == Kind::Double; }
    bool isBool() const noexcept { return kind_ == Kind::Bool; }
    bool isString() const noexcept { return kind_ == Kind::String; }
    bool isMap() const noexcept { return kind_ == Kind::Map; }
    // Any kind of list, the typed ones and byte arrays included.
    bool isList() const noexcept;
    bool isDateTime() const noexcept { return kind_ == Kind::DateTime || kind_ == Kind::DateTimeWithoutTZ; }

    // Accessors check the kind and throw TypeError on a mismatch.
    int64_t toInt() const;
    double toDouble() const;     // a floating-point number only
    double toNumber() const;     // an integer or a floating-point number
    bool toBool() const;
    QString toString() const;    // a string only
    // The UTF-8 bytes of a string.
    std::string_view utf8() const {
        if (kind_ != Kind::String) expect(Kind::String, "String");
        auto *p = static_cast<const detail::StringPayload *>(u_.p);
        return {p->data(), p->size};
    }
    QByteArray toBytes() const;
    std::vector<int64_t> toIntList() const;
    std::vector<double> toDoubleList() const;
    std::vector<bool> toBoolList() const;
    QStringList toStringList() const;
    // The elements of any list kind as values (a byte array gives integers).
    std::vector<Value> toList() const;
    size_t listSize() const;
    Map toMap() const;
    int64_t microsecondsSinceEpoch() const; // a date-time
    bool isUtc() const;                     // a date-time
    mpz_class toBigInt() const;
    QString linkBoxName() const;
    std::vector<Value> linkKeys() const;
    QByteArray customData() const;

    // The name of the value's type, as the error messages give it.
    QString typeName() const;
    // A short readable form, for diagnostics and test output.
    QString debugString() const;

    friend bool operator==(const Value &a, const Value &b);
    friend bool operator!=(const Value &a, const Value &b) { return !(a == b); }
    size_t hash() const;

    // The payload pointer, for identity checks (interned keys share one).
    const void *payloadIdentity() const noexcept { return isHeap() ? u_.p : nullptr; }

private:
    friend class Map;
    friend struct detail::ValueAccess;
    bool isHeap() const noexcept {
        return kind_ >= Kind::String && kind_ != Kind::DateTime && kind_ != Kind::DateTimeWithoutTZ;
    }
    void retain() const noexcept {
        if (isHeap() && u_.p) detail::retainPayload(u_.p);
    }
    void release() noexcept;
    void expect(Kind k, const char *what) const;

    Kind kind_;
    uint8_t flag_ = 0; // the UTC flag of a date-time
    union {
        int64_t i;
        double d;
        bool b;
        detail::Payload *p;
    } u_;
};

// An insertion-ordered map from storable values to storable values. A handle with copy-on-write:
// copies share the entries until one of them changes.
class Map {
public:
    using Entry = std::pair<Value, Value>;

    Map();
    Map(std::initializer_list<Entry> entries);
    Map(const Map &o) noexcept;
    Map(Map &&o) noexcept;
    Map &operator=(const Map &o) noexcept;
    Map &operator=(Map &&o) noexcept;
    ~Map();

    size_t size() const noexcept;
    bool isEmpty() const noexcept { return size() == 0; }
    // Sets the value of a key; a key already present keeps its position.
    void insert(const Value &key, const Value &value);
    // Appends without looking for the key; the caller knows it is new.
    void append(const Value &key, const Value &value);
    bool remove(const Value &key);
    void reserve(size_t n);
    const Value *find(const Value &key) const;
    // Looks up a string key by its UTF-8 bytes, without making a value of it.
    const Value *find(std::string_view utf8Key) const;
    const Value *find(const char *utf8Key) const { return find(std::string_view(utf8Key)); }
    bool contains(const Value &key) const { return find(key) != nullptr; }
    bool contains(const char *utf8Key) const { return find(utf8Key) != nullptr; }
    Value value(const Value &key, const Value &defaultValue = Value()) const;
    Value value(const char *utf8Key, const Value &defaultValue = Value()) const;

    const Entry *begin() const noexcept;
    const Entry *end() const noexcept;
    const Entry &at(size_t i) const { return begin()[i]; }
    std::vector<Value> keys() const;
    std::vector<Value> values() const;

    friend bool operator==(const Map &a, const Map &b);
    friend bool operator!=(const Map &a, const Map &b) { return !(a == b); }

private:
    friend class Value;
    friend struct detail::ValueAccess;
    // A standalone map (entries of its own) or a decoded one (values in an arena, keys shared).
    explicit Map(detail::Payload *p) noexcept : p_(p) {}
    void detach();
    detail::Payload *p_;
};

struct ValueHash {
    size_t operator()(const Value &v) const { return v.hash(); }
};

// Validates UTF-8 strictly; throws FormatError on malformed input.
void validateUtf8(const char *data, size_t size);

// The entry under a string key of a map value; none when the value is no map or has no such key.
std::optional<Value> mapEntry(const Value &value, std::string_view key);

} // namespace kevra

// For GoogleTest and qDebug output.
namespace kevra {
inline void PrintTo(const Value &v, std::ostream *os);
} // namespace kevra

#include <ostream>
inline void kevra::PrintTo(const Value &v, std::ostream *os) { *os << v.debugString().toStdString(); }
