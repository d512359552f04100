#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace tillora::xlsx {

// Cell texts held compactly: UTF-8 in one buffer, a text a reference of 8 bytes into it. A workbook
// of millions of cells would otherwise hold a QString each (UTF-16, a heap block of its own: about
// 75 bytes for a three-digit number). The rare text UTF-8 cannot hold as it is (a lone surrogate an
// escape such as "_xD800_" writes) is kept whole on the side.
class TextStore {
public:
    struct Ref {
        uint32_t at = 0;
        uint32_t size = 0; // kWide: `at` indexes the texts kept whole
        bool operator==(const Ref &) const = default;
    };
    static constexpr uint32_t kWide = 0xFFFFFFFFu;

    Ref add(QStringView text);
    // Bytes that are valid UTF-8 (the scanner checked them).
    Ref addUtf8(std::string_view utf8);
    QString text(Ref ref) const;
    bool isEmpty(Ref ref) const { return ref.size == 0; }

    // What the store holds, in bytes: for the reader's memory budget.
    int64_t bytes() const;
    void reserve(size_t bytes) { utf8_.reserve(bytes); }

private:
    std::string utf8_;
    std::vector<QString> wide_;
    int64_t wideBytes_ = 0;
};

// The shared-string table of a workbook: its entries in one store that every sheet's shared-string
// cells refer into, so a text used by a million cells is held once.
class SharedStrings {
public:
    SharedStrings() : store_(std::make_shared<TextStore>()) {}

    void push_back(QStringView text) { refs_.push_back(store_->add(text)); }
    void pushUtf8(std::string_view utf8) { refs_.push_back(store_->addUtf8(utf8)); }
    size_t size() const { return refs_.size(); }
    void reserve(size_t n) { refs_.reserve(n); }
    // Drops the entries from n on (their bytes stay in the store): a read that gave up takes back
    // what it added.
    void truncate(size_t n) { refs_.resize(std::min(n, refs_.size())); }
    TextStore::Ref ref(size_t index) const { return refs_[index]; }
    QString operator[](size_t index) const { return store_->text(refs_[index]); }
    const std::shared_ptr<TextStore> &store() const { return store_; }
    int64_t bytes() const { return store_->bytes() + int64_t(refs_.capacity() * sizeof(TextStore::Ref)); }

private:
    std::shared_ptr<TextStore> store_;
    std::vector<TextStore::Ref> refs_;
};

} // namespace tillora::xlsx
