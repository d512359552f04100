#pragma once

#include <cstdint>
#include <string_view>

#include <QString>

#include "kevra/value.h"

namespace kevra {

// A frame key: an integer (0 to 4,294,967,295 when stored) or a string (at most 255 UTF-8 bytes).
class Key {
public:
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Key(T i) : v_(static_cast<int64_t>(i)) {}
    Key(const char *utf8) : v_(utf8) {}
    Key(std::string_view utf8) : v_(utf8) {}
    Key(const QString &s) : v_(s) {}
    // A value that is an integer or a string; anything else is refused with KevraError.
    explicit Key(const Value &v);

    bool isInt() const noexcept { return v_.isInt(); }
    bool isString() const noexcept { return v_.isString(); }
    int64_t intValue() const { return v_.toInt(); }
    std::string_view utf8() const { return v_.utf8(); }
    QString toString() const; // the key as text: the number or the string
    const Value &value() const noexcept { return v_; }

    // Throws KevraError when the key is outside what a frame can hold.
    void checkStorable() const;

    friend bool operator==(const Key &a, const Key &b) { return a.v_ == b.v_; }
    friend bool operator!=(const Key &a, const Key &b) { return !(a == b); }
    size_t hash() const { return v_.hash(); }

private:
    Value v_;
};

struct KeyHash {
    size_t operator()(const Key &k) const { return k.hash(); }
};

// The order of keys in a box: integer keys ascending first, then string keys by UTF-16 code units.
// Returns <0, 0 or >0.
int defaultKeyComparator(const Key &a, const Key &b);

// Compares two UTF-8 strings in the order of their UTF-16 code units.
int compareUtf8AsUtf16(std::string_view a, std::string_view b);

constexpr int64_t kMaxIntKey = 0xFFFFFFFFLL;
constexpr size_t kMaxStringKeyBytes = 255;

} // namespace kevra
