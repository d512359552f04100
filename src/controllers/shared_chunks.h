#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

#include <QList>

namespace tillora {

// An array cut into chunks of 4096 elements that copies share: a copy costs a handle per chunk, and
// changing an element copies only its chunk (Qt's implicit sharing, so copies may be read and
// dropped on other threads). A catalogue snapshot made from the last by a few edits keeps its
// arrays this way, instead of copying and touching megabytes of fresh memory for each.
template <typename T>
class SharedChunks {
public:
    static constexpr qsizetype kShift = 12;
    static constexpr qsizetype kChunk = qsizetype(1) << kShift;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const SharedChunks *of, std::ptrdiff_t at) : of_(of), at_(at) {}
        reference operator*() const { return (*of_)[size_t(at_)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return (*of_)[size_t(at_ + n)]; }
        const_iterator &operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {of_, at_++}; }
        const_iterator &operator--() { return --at_, *this; }
        const_iterator operator--(int) { return {of_, at_--}; }
        const_iterator &operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator &operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.at_ <=> b.at_; }

    private:
        const SharedChunks *of_ = nullptr;
        std::ptrdiff_t at_ = 0;
    };

    SharedChunks() = default;
    template <typename Range>
    explicit SharedChunks(const Range &values) {
        for (const auto &v : values) push_back(v);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T &operator[](size_t i) const { return chunks_.at(qsizetype(i) >> kShift).at(qsizetype(i) & (kChunk - 1)); }
    const T &back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, std::ptrdiff_t(size_)}; }

    // Copies the element's chunk first when another array shares it.
    void set(size_t i, T value) { chunks_[qsizetype(i) >> kShift][qsizetype(i) & (kChunk - 1)] = std::move(value); }
    void push_back(T value) {
        if ((qsizetype(size_) & (kChunk - 1)) == 0) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);
        }
        chunks_.back().push_back(std::move(value));
        ++size_;
    }
    // Keeps the first n elements.
    void truncate(size_t n) {
        if (n >= size_) return;
        const qsizetype chunks = (qsizetype(n) + kChunk - 1) >> kShift;
        chunks_.resize(chunks);
        if (chunks > 0) chunks_.back().resize(qsizetype(n) - (chunks - 1) * kChunk);
        size_ = n;
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }

private:
    QList<QList<T>> chunks_;
    size_t size_ = 0;
};

} // namespace tillora
