#pragma once

// How decoded values are held: the maps, general lists and strings of one stored value live in one
// allocation (an arena), and maps with the same keys in the same order share one key list (a
// layout) instead of a key per entry. Internal to the store: the decoder builds them, value.cpp
// reads them; to the rest of the program they are ordinary values.
//
// Ownership: the arena is counted as a whole. A value handed out for one of its nodes counts the
// arena; the values inside its nodes that refer to other nodes of it are not counted (they would
// keep it alive for ever), and the ones that refer to payloads of their own (byte arrays, typed
// lists, big maps, big integers) own those, released when the arena goes.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kevra/value.h"

namespace kevra::detail {

// The keys of maps written with the same keys in the same order, shared by all of them.
class MapLayout {
public:
    // Maps with more entries are decoded with entries of their own.
    static constexpr uint32_t kMaxKeys = 64;

    // The keys as written (a repeated key keeps its first place; its later value wins). Count 1.
    static MapLayout *make(std::vector<Value> written);
    void retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    uint32_t size() const { return static_cast<uint32_t>(keys_.size()); }
    uint32_t written() const { return written_; }
    const Value &key(uint32_t i) const { return keys_[i]; }
    // The place of each written entry, or null when no key repeats.
    const uint32_t *slotOf() const { return slotOf_.empty() ? nullptr : slotOf_.data(); }
    ptrdiff_t indexOf(const Value &key) const;
    ptrdiff_t indexOf(std::string_view utf8Key) const;

private:
    MapLayout() = default;
    mutable std::atomic<int32_t> refs_{1};
    uint32_t written_ = 0;
    std::vector<Value> keys_;
    std::vector<uint32_t> slotOf_;
    std::unique_ptr<std::unordered_map<Value, uint32_t, ValueHash>> index_;
};

// Fresh memory that the arenas of many values decoded together are cut from, one after the other:
// a whole-box read then costs a few large allocations instead of one per value, which on several
// threads at once spend most of their time waiting for the heap and faulting pages in. Counted by
// its arenas (and the cursor cutting from it); freed with the last of them, so a slab whose values
// were mostly replaced stays until its last value goes.
class ArenaSlab {
public:
    // Count 1, for the caller. Its bytes are zero.
    static ArenaSlab *make(size_t bytes);
    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release();
    bool fits(size_t n) const { return used_ + n <= size_; }
    // n bytes of zeros, 8-aligned (n is a multiple of 8).
    void *take(size_t n) {
        void *at = base_ + used_;
        used_ += n;
        return at;
    }

private:
    ArenaSlab() = default;
    std::atomic<int32_t> refs_{1};
    char *base_ = nullptr;
    size_t used_ = 0;
    size_t size_ = 0;
    size_t mapped_ = 0; // the mapping itself (0: heap memory)
    void *mapping_ = nullptr;
};

// The slabs one thread cuts arenas from while it decodes many values whose arena sizes add up to
// at most `planned` bytes, so the last slab is no larger than needed. With a first slab size, slabs
// start at that and double: for values decoded one at a time, of which few may ever be read. Past
// the plan (an estimate that fell short), slabs go on at that size.
class SlabCursor {
public:
    explicit SlabCursor(size_t planned, size_t firstSlab = SIZE_MAX) : planned_(planned), next_(firstSlab) {}
    ~SlabCursor() {
        if (slab_) slab_->release();
    }
    SlabCursor(const SlabCursor &) = delete;
    SlabCursor &operator=(const SlabCursor &) = delete;
    // A slab with room for n bytes, or null when n is too large for one.
    ArenaSlab *room(size_t n);

private:
    size_t planned_;
    size_t next_;
    ArenaSlab *slab_ = nullptr;
};

// The header of an arena; its nodes follow it.
struct Arena : Payload {
    uint32_t firstNode = 0; // offset of the first map or list node, 0 when none
    uint32_t size = 0;
    ArenaSlab *slab = nullptr; // the slab it was cut from, or null for an allocation of its own
};

// A map in an arena: its values; the keys are the layout's.
struct LayoutMap : Payload {
    uint32_t n;        // entries
    uint32_t nextNode; // offset of the next map or list node of the arena, 0 at the last
    MapLayout *layout; // counted by this node
    mutable std::atomic<Map::Entry *> pairs; // key and value side by side, made when first iterated
    Value *values() { return reinterpret_cast<Value *>(this + 1); }
    const Value *values() const { return reinterpret_cast<const Value *>(this + 1); }
};

// A general list in an arena.
struct ArenaList : Payload {
    uint32_t n;
    uint32_t nextNode;
    Value *items() { return reinterpret_cast<Value *>(this + 1); }
    const Value *items() const { return reinterpret_cast<const Value *>(this + 1); }
};

inline bool inArena(const Payload *p) { return p->back != 0; }

// What value.cpp and the decoder need of a value's insides.
struct ValueAccess {
    static Payload *payload(const Value &v) { return v.u_.p; }
    // Writes a value of an arena node into a slot without counting it.
    static void setNode(Value *slot, Value::Kind kind, Payload *node) {
        slot->kind_ = kind;
        slot->u_.p = node;
    }
    static bool refersTo(const Value &v, const Arena *arena) {
        return v.isHeap() && v.u_.p && owner(v.u_.p) == arena;
    }
    static bool isHeap(const Value &v) { return v.isHeap() && v.u_.p; }
    static Map map(Payload *p) {
        retainPayload(p);
        return Map(p);
    }
};

// Releases what an arena's nodes own and frees it (its count has reached 0).
void destroyArena(Arena *arena) noexcept;

// Arena bytes of the nodes: a string, a general list, a map.
constexpr size_t alignNode(size_t n) { return (n + 7) & ~size_t(7); }
constexpr size_t stringNodeBytes(size_t n) { return alignNode(sizeof(StringPayload) + n + 1); }
constexpr size_t listNodeBytes(size_t n) { return sizeof(ArenaList) + n * sizeof(Value); }
constexpr size_t mapNodeBytes(size_t n) { return sizeof(LayoutMap) + n * sizeof(Value); }
constexpr size_t kArenaHeaderBytes = alignNode(sizeof(Arena));
// Values needing more than this are decoded with payloads of their own.
constexpr size_t kMaxArenaBytes = size_t(1) << 30;

// Objects of one kind cut from a slab, each counting it: for std::allocate_shared, so that the
// many small objects of a load (frames, keys) share a few large blocks instead of one allocation
// each, and the slab goes with the last of them. The slab must have room (SlabCursor::room with
// kRoom bytes, which covers a shared object's count and the allocator kept beside it).
template <typename T> class SlabAllocator {
public:
    using value_type = T;
    static constexpr size_t kRoom = alignNode(sizeof(T)) + 64;

    explicit SlabAllocator(ArenaSlab *slab) noexcept : slab_(slab) {}
    template <typename U> SlabAllocator(const SlabAllocator<U> &o) noexcept : slab_(o.slab()) {}
    T *allocate(size_t n) {
        const size_t bytes = alignNode(n * sizeof(T));
        if (!slab_->fits(bytes)) throw std::bad_alloc();
        slab_->retain();
        return static_cast<T *>(slab_->take(bytes));
    }
    void deallocate(T *, size_t) noexcept { slab_->release(); }
    ArenaSlab *slab() const noexcept { return slab_; }
    template <typename U> bool operator==(const SlabAllocator<U> &o) const noexcept { return slab_ == o.slab(); }

private:
    ArenaSlab *slab_;
};

// Builds one decoded value into an arena of a size worked out beforehand. Slots start as nulls.
class ArenaBuilder {
public:
    // From the slab when it has room for the arena, else an allocation of its own.
    explicit ArenaBuilder(size_t bytes, ArenaSlab *slab = nullptr);
    ~ArenaBuilder(); // frees the arena unless finish() took it
    ArenaBuilder(const ArenaBuilder &) = delete;
    ArenaBuilder &operator=(const ArenaBuilder &) = delete;

    // Whether n more bytes fit.
    bool fits(size_t n) const { return used_ + n <= size_; }
    // Inline: a record's decoding makes a dozen of them.
    void string(Value *slot, const char *data, uint32_t n) {
        auto *p = new (take(stringNodeBytes(n))) StringPayload();
        p->back = static_cast<int32_t>(reinterpret_cast<char *>(p) - reinterpret_cast<char *>(arena_));
        p->size = n;
        std::memcpy(p->data(), data, n);
        p->data()[n] = '\0';
        ValueAccess::setNode(slot, Value::Kind::String, p);
    }
    // n null places for the items.
    Value *list(Value *slot, uint32_t n);
    // n null places for the values, in the order written; the layout comes with setLayout.
    LayoutMap *map(Value *slot, uint32_t n);
    // Adopts the layout's count and gathers repeated keys' values into their places.
    void setLayout(LayoutMap *map, MapLayout *layout);
    // The value of the root slot, counting the arena.
    Value finish();
    Value *root() { return &root_; }

private:
    void *take(size_t n) {
        if (!fits(n)) tooLarge();
        void *at = reinterpret_cast<char *>(arena_) + used_;
        used_ += n;
        return at;
    }
    [[noreturn, gnu::cold]] static void tooLarge();
    template <typename Node> Node *linked(size_t bytes, int32_t tag, uint32_t n);

    Arena *arena_;
    size_t size_;
    size_t used_;
    uint32_t *lastLink_;
    Value root_; // written without counting; finish() hands it out
};

} // namespace kevra::detail
