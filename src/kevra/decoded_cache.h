#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "kevra/value.h"

namespace kevra {

// What was decoded from stored values, found again by the very value it was decoded from.
//
// Why it is sound: a Value never changes, and its copies share one payload. A value whose payload
// is the one an entry was made from is therefore that same stored value, and what was decoded from
// it can be taken instead of decoding again. An equal value built or read separately has a payload
// of its own and is not found: the cache answers "this one again", never "one like it".
//
// The entry holds a copy of its value, so the payload stays alive and its address cannot be given
// to another value while the entry is kept: a hit is never a stranger at a reused address. Values
// without a payload (null, numbers, booleans, date-times) have no such identity and are never kept.
//
// Invalidation: an entry never goes stale, since its value cannot change; a key rewritten in a box
// simply holds a new value that is not found. What an entry costs is memory (its value and its
// decoded form), so each user drops entries by its own rule: keepOnly() for "what the box holds
// now", erase() for "expected once", eraseIf() for an age. Not synchronised: guard it where it is
// shared between threads.
template <typename T>
class DecodedCache {
public:
    // What was decoded from this very value, or null.
    const T *find(const Value &stored) const { return const_cast<DecodedCache *>(this)->find(stored); }
    T *find(const Value &stored) {
        const void *identity = stored.payloadIdentity();
        if (!identity) return nullptr;
        const auto it = entries_.find(identity);
        return it == entries_.end() ? nullptr : &it->second.decoded;
    }

    // Keeps what was decoded from the value, replacing what was kept for it before. A value
    // without a payload is not kept.
    void insert(const Value &stored, T decoded) {
        const void *identity = stored.payloadIdentity();
        if (!identity) return;
        entries_.insert_or_assign(identity, Entry{stored, std::move(decoded)});
    }

    // Removes the entry of this very value; false when there is none.
    bool erase(const Value &stored) {
        const void *identity = stored.payloadIdentity();
        return identity && entries_.erase(identity) > 0;
    }

    // Keeps only the entries of these values (what a box holds now), with their decoded forms
    // given in the same order; everything else is dropped.
    template <typename Values, typename Decoded>
    void keepOnly(const Values &values, const Decoded &decoded) {
        entries_.clear();
        auto d = std::begin(decoded);
        for (const Value &v : values) insert(v, *d++);
    }

    // Drops every entry whose decoded form matches.
    template <typename Predicate>
    void eraseIf(Predicate &&drop) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = drop(std::as_const(it->second.decoded)) ? entries_.erase(it) : std::next(it);
    }

    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        Value stored; // held so that its payload, and so its identity, is not reused
        T decoded;
    };
    std::unordered_map<const void *, Entry> entries_;
};

} // namespace kevra
