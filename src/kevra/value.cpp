/*
 * Holds the tagged Value, the copy-on-write Map handle and the decoded arenas they can point into.
 * A Value keeps its kind in kind_ and either a scalar or a payload pointer in u_. A payload is
 * either a standalone heap object made per kind, or a map or list node inside an arena whose
 * single count covers every node in it. An ArenaBuilder lays out one decoded value inside an
 * arena, taking memory from a slab that SlabCursor hands out, and finish() passes the arena's
 * count to the returned Value. Map copies any arena or shared payload into entries of its own
 * before its first change; validateUtf8 checks text separately from these constructors.
 */
#include "kevra/value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "kevra/error.h"
#include "kevra/huge_blocks.h"
#include "kevra/value_arena.h"

namespace kevra {
namespace detail {

// A payload of n bytes, the first `copied` of them from bytes; the rest is the caller's to fill.
StringPayload *makeString(const char *bytes, size_t copied, size_t n) {
    // One allocation holds the StringPayload header, the n bytes and one more byte for a trailing
    // zero, so data() can also be read as a C string. destroyString must free it the same way.
    void *mem = ::operator new(sizeof(StringPayload) + n + 1);
    auto *p = new (mem) StringPayload();
    p->size = static_cast<uint32_t>(n);
    if (copied) std::memcpy(p->data(), bytes, copied);
    p->data()[n] = '\0';
    return p;
}

// Copies all n bytes.
StringPayload *makeString(const char *bytes, size_t n) { return makeString(bytes, n, n); }

void destroyString(StringPayload *p) {
    // The payload was built by placement new on raw memory, so it is destroyed explicitly and the
    // raw block is freed with the matching ::operator delete; a plain delete would not match.
    p->~StringPayload();
    ::operator delete(p);
}

// Each heap kind has its own payload type. Value::release picks the type to delete from kind_, so
// each kind must stay paired with the payload type its factory makes.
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

// An arena node does not use its own count (the arena's counts for it): maps and lists keep a tag
// there so that the arena can tell them apart when it goes.
constexpr int32_t kMapNodeTag = 1;
constexpr int32_t kListNodeTag = 2;

// Entries keep insertion order. The index maps each key to its position in entries and exists only
// above kMapIndexThreshold, so any change that moves positions must rebuild it or update it.
struct MapPayload : Payload {
    std::vector<Map::Entry> entries;
    std::unique_ptr<std::unordered_map<Value, uint32_t, ValueHash>> index;

    // A NaN key equals nothing, not even itself: it is never found, so it stays out of the index.
    static bool neverEqual(const Value &key) { return key.isDouble() && std::isnan(key.toDouble()); }

    // At or below the threshold the index is dropped and lookups scan. With 33 entries an index of
    // up to 33 positions is built, fewer if some keys are NaN.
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
    // Returns the position of key in entries, or -1 when it is absent or is NaN.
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

// ---- Arenas and layouts ----

MapLayout *MapLayout::make(std::vector<Value> written) {
    // The layout gathers the distinct keys of a decoded map once. destroyArena releases it through
    // each map node that uses it.
    auto *layout = new MapLayout();
    // written_ counts the values as written, repeats included, while keys_ holds only the distinct
    // keys.
    layout->written_ = static_cast<uint32_t>(written.size());
    layout->keys_.reserve(written.size());
    bool repeats = false;
    std::vector<uint32_t> places(written.size());
    // A quadratic scan for an earlier equal key. For written keys a, b, a: keys_ becomes {a, b},
    // places becomes {0, 1, 0} and repeats is set.
    for (size_t i = 0; i < written.size(); ++i) {
        uint32_t at = static_cast<uint32_t>(layout->keys_.size());
        // A NaN key equals nothing, so it never repeats.
        for (uint32_t j = 0; j < layout->keys_.size(); ++j)
            if (layout->keys_[j] == written[i]) {
                at = j;
                repeats = true;
                break;
            }
        if (at == layout->keys_.size()) layout->keys_.push_back(std::move(written[i]));
        places[i] = at;
    }
    // slotOf_ is kept only when some key repeats. Otherwise slot i holds key i, and setLayout sees
    // a null slotOf() and moves nothing.
    if (repeats) layout->slotOf_ = std::move(places);
    // As with MapPayload, only layouts of more than 32 keys get a hash index, from key to slot.
    if (layout->keys_.size() > kMapIndexThreshold) {
        layout->index_ = std::make_unique<std::unordered_map<Value, uint32_t, ValueHash>>();
        for (uint32_t i = 0; i < layout->keys_.size(); ++i)
            if (!MapPayload::neverEqual(layout->keys_[i])) layout->index_->emplace(layout->keys_[i], i);
    }
    return layout;
}

// Slot of key among the distinct keys, or -1; NaN is never found.
ptrdiff_t MapLayout::indexOf(const Value &key) const {
    if (MapPayload::neverEqual(key)) return -1;
    if (index_) {
        auto it = index_->find(key);
        return it == index_->end() ? -1 : static_cast<ptrdiff_t>(it->second);
    }
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return static_cast<ptrdiff_t>(i);
    return -1;
}

// Without an index the string keys are compared byte for byte and no Value is built. With an index
// a Value must be made to hash the key, which allocates a string payload.
ptrdiff_t MapLayout::indexOf(std::string_view utf8Key) const {
    if (index_) return indexOf(Value(utf8Key));
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].isString() && keys_[i].utf8() == utf8Key) return static_cast<ptrdiff_t>(i);
    return -1;
}

namespace {
// Nodes are addressed by their byte offset from the start of the arena.
template <typename Node> Node *nodeAt(Arena *arena, uint32_t offset) {
    return reinterpret_cast<Node *>(reinterpret_cast<char *>(arena) + offset);
}

// Releases the values of places that own payloads of their own.
void releaseOwned(Arena *arena, Value *places, uint32_t n) {
    // A value that points into this same arena holds no count of its own. Destroying it would take
    // one from the arena's count, so only values that own payloads elsewhere are released.
    for (uint32_t i = 0; i < n; ++i)
        if (ValueAccess::isHeap(places[i]) && !ValueAccess::refersTo(places[i], arena)) places[i].~Value();
}
} // namespace

// Walks the node chain from firstNode; offset 0 is the arena header, so it can mark the end of the
// chain.
void destroyArena(Arena *arena) noexcept {
    for (uint32_t at = arena->firstNode; at != 0;) {
        auto *node = nodeAt<Payload>(arena, at);
        // A node's refs field holds its tag rather than a count, which is how map nodes are told
        // from list nodes here.
        if (node->refs.load(std::memory_order_relaxed) == kMapNodeTag) {
            auto *m = static_cast<LayoutMap *>(node);
            releaseOwned(arena, m->values(), m->n);
            if (m->layout) m->layout->release();
            // The pairs are bit copies that hold no counts, so the block is freed as raw memory
            // with no destructors run.
            if (Map::Entry *pairs = m->pairs.load(std::memory_order_acquire)) ::operator delete(pairs);
            at = m->nextNode;
        } else {
            auto *l = static_cast<ArenaList *>(node);
            releaseOwned(arena, l->items(), l->n);
            at = l->nextNode;
        }
    }
    // The slab pointer is read before the arena's destructor runs, since the arena lives inside
    // it.
    ArenaSlab *slab = arena->slab;
    arena->~Arena();
    // The arena held one count on its slab from ArenaBuilder; a heap arena was made with
    // ::operator new and is freed that way.
    if (slab) slab->release();
    else ::operator delete(arena);
}

namespace {
// The largest slab SlabCursor makes; arenas over 4 MB get none and allocate on their own.
constexpr size_t kSlabBytes = size_t(4) << 20;
constexpr size_t kPopulatedSlabBytes = size_t(64) << 10;
} // namespace

ArenaSlab *ArenaSlab::make(size_t bytes) {
    auto *slab = new ArenaSlab();
    // The size is first rounded by alignNode. Blocks of huge-page size or larger come from the
    // huge-block pool, when it has one.
    slab->size_ = alignNode(bytes);
    if (slab->size_ >= kHugePageBytes) {
        const HugeBlock block = takeHugeBlock(slab->size_, true);
        if (block.data) {
            slab->mapping_ = block.data;
            slab->mapped_ = block.size;
            slab->base_ = static_cast<char *>(block.data);
            return slab;
        }
    }
    // Values decoded one at a time start from slabs of 64 KB and up: a mapping each, faulted in at
    // once. Smaller ones come from the heap, where freed memory is found ready.
    if (void *data = slab->size_ >= kPopulatedSlabBytes ? mapPopulated(slab->size_) : nullptr) {
        slab->mapping_ = data;
        slab->mapped_ = slab->size_;
        slab->base_ = static_cast<char *>(data);
        return slab;
    }
    // calloc zeroes the block, as the builder expects of slab memory, where zero bytes read as
    // null values.
    slab->base_ = static_cast<char *>(std::calloc(1, slab->size_));
    // On failure the slab object is deleted before bad_alloc leaves, so nothing leaks.
    if (!slab->base_) {
        delete slab;
        throw std::bad_alloc();
    }
    return slab;
}

void ArenaSlab::release() {
    // Only the call that drops the last count returns the memory.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // mapped_ records which of the three ways in make() got the memory: huge size means the pool,
    // any other nonzero size means a mapping, zero means the heap.
    if (mapped_ >= kHugePageBytes) giveHugeBlock({mapping_, mapped_});
    else if (mapped_) unmapPopulated(mapping_, mapped_);
    else std::free(base_);
    delete this;
}

ArenaSlab *SlabCursor::room(size_t n) {
    // planned_ is what is still to come, this arena included.
    const size_t planned = planned_;
    // planned_ drops by n but never below zero.
    planned_ -= std::min(planned_, n);
    // An arena over 4 MB gets no slab, and the current slab is kept for the ones after it.
    if (n > kSlabBytes) return nullptr;
    if (slab_ && slab_->fits(n)) return slab_;
    // Only the cursor's own count is dropped here; arenas already taken from the slab keep theirs.
    if (slab_) slab_->release();
    slab_ = nullptr;
    // With next_ at 64 KB, 1 MB still planned and n of 1000 bytes, the new slab is max(1000, min(4
    // MB, 1 MB, 64 KB)) = 64 KB. When less is planned than n, next_ alone caps the size.
    slab_ = ArenaSlab::make(std::max(n, std::min({kSlabBytes, planned >= n ? planned : next_, next_})));
    // Each new slab may be twice the last, up to the 4 MB cap.
    if (next_ < kSlabBytes) next_ *= 2;
    return slab_;
}

// used_ starts past the arena header, so the first node comes after it.
ArenaBuilder::ArenaBuilder(size_t bytes, ArenaSlab *slab)
    : size_(alignNode(bytes)), used_(kArenaHeaderBytes) {
    void *mem;
    // A slab is used only when it has room for the whole arena; otherwise the arena goes to the
    // heap and its slab stays null.
    if (slab && slab->fits(size_)) {
        // Zero already; its count is the arena's from now on.
        mem = slab->take(size_);
        // The arena keeps the slab alive through its own count, dropped in destroyArena.
        slab->retain();
    } else {
        slab = nullptr;
        mem = ::operator new(size_);
        // Zero bytes are null values: every slot starts as one.
        std::memset(mem, 0, size_);
    }
    // The arena header is built in place at the start of the memory.
    arena_ = new (mem) Arena();
    arena_->slab = slab;
    arena_->size = static_cast<uint32_t>(size_);
    // lastLink_ points at the field where the next node's offset is to be written, starting with
    // the arena's firstNode.
    lastLink_ = &arena_->firstNode;
}

// An arena_ still set here means finish() never ran, so the builder destroys what it built.
ArenaBuilder::~ArenaBuilder() {
    if (!arena_) return;
    // root_ is cleared without a release, because destroyArena takes the arena's count itself and
    // a release from root_ would take it a second time.
    if (ValueAccess::refersTo(root_, arena_)) ValueAccess::setNode(&root_, Value::Kind::Null, nullptr);
    destroyArena(arena_);
}

void ArenaBuilder::tooLarge() {
    throw KevraError(QStringLiteral("Cannot read: a value is larger than its checked size."));
}

// A map or list node of n values, linked behind the last one so that the arena finds it when it goes.
template <typename Node> Node *ArenaBuilder::linked(size_t bytes, int32_t tag, uint32_t n) {
    // take() hands out space in the arena; the node records its own offset in back, and its tag in
    // refs.
    auto *node = new (take(bytes)) Node();
    const auto offset = static_cast<uint32_t>(reinterpret_cast<char *>(node) - reinterpret_cast<char *>(arena_));
    node->back = static_cast<int32_t>(offset);
    node->refs.store(tag, std::memory_order_relaxed);
    node->n = n;
    node->nextNode = 0;
    *lastLink_ = offset;
    lastLink_ = &node->nextNode;
    return node;
}

// The slot now points at the new list node; the caller fills the n returned items, which start as
// nulls.
Value *ArenaBuilder::list(Value *slot, uint32_t n) {
    auto *l = linked<ArenaList>(listNodeBytes(n), kListNodeTag, n);
    ValueAccess::setNode(slot, Value::Kind::List, l);
    return l->items();
}

// The layout and the pairs stay null until setLayout and the first iteration fill them.
LayoutMap *ArenaBuilder::map(Value *slot, uint32_t n) {
    auto *m = linked<LayoutMap>(mapNodeBytes(n), kMapNodeTag, n);
    m->layout = nullptr;
    m->pairs.store(nullptr, std::memory_order_relaxed);
    ValueAccess::setNode(slot, Value::Kind::Map, m);
    return m;
}

// Values were written in the order of the written keys; this compacts them into the layout's
// slots.
void ArenaBuilder::setLayout(LayoutMap *map, MapLayout *layout) {
    map->layout = layout;
    if (const uint32_t *slotOf = layout->slotOf()) {
        Value *values = map->values();
        for (uint32_t i = 0; i < map->n; ++i) {
            // slotOf[i] never exceeds i, so each move goes to a slot already passed. For keys a,
            // a, b with slotOf {0, 0, 1}, value 1 replaces value 0, value 2 slides to slot 1, and
            // n becomes 2.
            const uint32_t to = slotOf[i];
            if (to == i) continue;
            // The later value of a repeated key wins in the first one's place.
            if (ValueAccess::isHeap(values[to]) && !ValueAccess::refersTo(values[to], arena_)) values[to].~Value();
            std::memcpy(static_cast<void *>(&values[to]), &values[i], sizeof(Value));
            // Zeroing the old place leaves a null behind and no second copy of the moved value's
            // bits.
            std::memset(static_cast<void *>(&values[i]), 0, sizeof(Value));
        }
    }
    map->n = layout->size();
}

// root_ is moved bit for bit into out and zeroed, so the builder's destructor has nothing left to
// release.
Value ArenaBuilder::finish() {
    Value out;
    std::memcpy(static_cast<void *>(&out), &root_, sizeof(Value));
    std::memset(static_cast<void *>(&root_), 0, sizeof(Value));
    arena_ = nullptr; // the count of 1 it was made with is now out's
    return out;
}

namespace {
// These helpers dispatch each map and list operation to the arena form or the standalone form of
// the payload.
const LayoutMap *layoutMap(const Payload *p) { return static_cast<const LayoutMap *>(p); }
const MapPayload *ownMap(const Payload *p) { return static_cast<const MapPayload *>(p); }

size_t mapSize(const Payload *p) { return inArena(p) ? layoutMap(p)->n : ownMap(p)->entries.size(); }
const Value &mapKey(const Payload *p, size_t i) {
    // An arena map keeps no keys of its own: key i is the layout's key for slot i.
    return inArena(p) ? layoutMap(p)->layout->key(static_cast<uint32_t>(i)) : ownMap(p)->entries[i].first;
}
const Value &mapValue(const Payload *p, size_t i) {
    return inArena(p) ? layoutMap(p)->values()[i] : ownMap(p)->entries[i].second;
}
ptrdiff_t mapIndexOf(const Payload *p, const Value &key) {
    return inArena(p) ? layoutMap(p)->layout->indexOf(key) : ownMap(p)->indexOf(key);
}

// The items of a general or string list.
const Value *listItems(const Payload *p, size_t *n) {
    // Only general and string lists reach here, since only those are made as arena list nodes or
    // ValueListPayloads.
    if (inArena(p)) {
        *n = static_cast<const ArenaList *>(p)->n;
        return static_cast<const ArenaList *>(p)->items();
    }
    const auto &items = static_cast<const ValueListPayload *>(p)->items;
    *n = items.size();
    return items.data();
}
std::vector<Value> listCopy(const Payload *p) {
    size_t n;
    const Value *items = listItems(p, &n);
    return std::vector<Value>(items, items + n);
}

// Releases a map handle's count; frees a standalone map whose count ends.
void releaseMap(Payload *p) noexcept {
    // owner() gives the payload whose count covers p: the map itself, or its arena when the two
    // differ.
    Payload *o = owner(p);
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (o != p) destroyArena(static_cast<Arena *>(o));
    else delete static_cast<MapPayload *>(p);
}
} // namespace

} // namespace detail

using namespace detail;

// Throws FormatError at the first bad sequence, with i as the offset of that sequence's first
// byte.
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
        // Lead bytes C0 and C1 can only start overlong forms and F5 and up lie beyond the largest
        // code point, so these ranges leave them out.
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
            // Bytes 80 to BF are continuation bytes appearing without a lead; F8 and up are not
            // lead bytes at all.
            fail(c >= 0x80 && c < 0xC0 ? "Unexpected extension byte" : "Bad UTF-8 encoding");
        }
        // The last byte of the sequence, at i + need, must lie before size. With size 5, i at 4
        // and need 1, 5 >= 5 fails.
        if (i + need >= size) fail("Unfinished UTF-8 octet sequence");
        for (size_t k = 1; k <= need; ++k) {
            unsigned char e = s[i + k];
            if ((e & 0xC0) != 0x80) fail("Missing extension byte");
            // Each continuation adds six bits; C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (e & 0x3F);
        }
        // Two-byte overlongs are already excluded by the C2 lower bound, so only the three- and
        // four-byte minimums are checked here.
        if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            fail("Overlong encoding");
        // ED A0 80 builds 0xD, then 0x360, then 0xD800 and fails here.
        if (cp >= 0xD800 && cp <= 0xDFFF) fail("Encoded surrogate");
        i += need + 1;
    }
}

// A null pointer makes the empty string.
Value::Value(const char *utf8) : Value(std::string_view(utf8 ? utf8 : "")) {}

Value::Value(std::string_view utf8) : kind_(Kind::String) {
    u_.p = makeString(utf8.data(), utf8.size());
}

// ASCII text is narrowed straight into the payload, one UTF-16 unit per byte; "abc" becomes 3
// bytes with no QByteArray in between.
Value::Value(const QString &s) : kind_(Kind::String) {
    // Most texts are plain ASCII: narrowed straight into the payload, with no UTF-8 copy between.
    const auto *chars = reinterpret_cast<const char16_t *>(s.utf16());
    const auto n = static_cast<size_t>(s.size());
    if (std::all_of(chars, chars + n, [](char16_t c) { return c < 0x80; })) {
        // The payload is allocated with n bytes still unfilled, and transform writes them all.
        StringPayload *p = makeString(nullptr, 0, n);
        std::transform(chars, chars + n, p->data(), [](char16_t c) { return static_cast<char>(c); });
        u_.p = p;
        return;
    }
    // Any non-ASCII unit sends the whole text through toUtf8.
    const QByteArray b = s.toUtf8();
    u_.p = makeString(b.constData(), static_cast<size_t>(b.size()));
}

// The Value shares the Map's payload and adds one count to it.
Value::Value(const Map &m) : kind_(Kind::Map) {
    u_.p = m.p_;
    retainPayload(m.p_);
}

Value::Value(const std::vector<Value> &list) : kind_(Kind::List) {
    auto *p = new ValueListPayload();
    p->items = list;
    u_.p = p;
}

// The bytes are copied as given; no UTF-8 check is made here.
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

// Each QString becomes a string Value and the result goes through the checked overload.
Value Value::stringList(const QStringList &items) {
    std::vector<Value> strings;
    strings.reserve(static_cast<size_t>(items.size()));
    for (const QString &s : items) strings.emplace_back(s);
    return stringList(std::move(strings));
}

Value Value::stringList(std::vector<Value> strings) {
    // Every item must already be a string; the first that is not ends construction with TypeError.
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

// flag_ records UTC; u_.i holds the microseconds.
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
    // Scalar kinds and emptied handles have no payload to release.
    if (!isHeap() || !u_.p) return;
    Payload *o = owner(u_.p);
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // A payload inside an arena ends the whole arena when the arena's count ends, whatever the
    // kind.
    if (o != u_.p) {
        destroyArena(static_cast<Arena *>(o));
        u_.p = nullptr;
        return;
    }
    // The type deleted must be the one the factory for this kind made; StringList and List share
    // ValueListPayload.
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

// Bytes and LinkList count as lists; String and Map do not.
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

// The message reads, for example, type 'int' is not a subtype of type 'String'.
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

// An int is widened to double; any kind other than int or double throws, naming num.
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

// Each item is decoded from UTF-8 into a QString, whether the list sits in an arena or not.
QStringList Value::toStringList() const {
    expect(Kind::StringList, "List<String>");
    QStringList out;
    size_t n;
    const Value *items = listItems(u_.p, &n);
    for (size_t i = 0; i < n; ++i) out << items[i].toString();
    return out;
}

// Typed lists are expanded into one Value per item, so this builds a new vector on each call.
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
    case Kind::List: return listCopy(u_.p);
    case Kind::LinkList: return static_cast<const LinkListPayload *>(u_.p)->keys;
    // Lists of kind List return above, so expect always throws here.
    default: expect(Kind::List, "List<dynamic>"); return {};
    }
}

// Counts items without building them, unlike toList; for Bytes it is the byte count.
size_t Value::listSize() const {
    switch (kind_) {
    case Kind::Bytes: return static_cast<size_t>(static_cast<const BytesPayload *>(u_.p)->bytes.size());
    case Kind::IntList: return static_cast<const IntListPayload *>(u_.p)->items.size();
    case Kind::DoubleList: return static_cast<const DoubleListPayload *>(u_.p)->items.size();
    case Kind::BoolList: return static_cast<const BoolListPayload *>(u_.p)->items.size();
    case Kind::StringList:
    case Kind::List: {
        size_t n;
        listItems(u_.p, &n);
        return n;
    }
    case Kind::LinkList: return static_cast<const LinkListPayload *>(u_.p)->keys.size();
    default: expect(Kind::List, "List<dynamic>"); return 0;
    }
}

// Gives a copy of the value under a string key, or nothing when the value is not a map or the key
// is absent.
std::optional<Value> mapEntry(const Value &value, std::string_view key) {
    if (!value.isMap()) return std::nullopt;
    const Map map = value.toMap();
    const Value *found = map.find(key);
    return found ? std::optional<Value>(*found) : std::nullopt;
}

// The Map shares this value's payload rather than copying its entries.
Map Value::toMap() const {
    expect(Kind::Map, "Map<dynamic, dynamic>");
    return ValueAccess::map(u_.p);
}

int64_t Value::microsecondsSinceEpoch() const {
    if (!isDateTime()) expect(Kind::DateTime, "DateTime");
    return u_.i;
}

bool Value::isUtc() const {
    if (!isDateTime()) expect(Kind::DateTime, "DateTime");
    // Only a DateTime whose flag is set is UTC; a date without time zone answers false.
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
    // A custom value names itself with the type name stored in its payload.
    case Kind::Custom: return static_cast<const CustomPayload *>(u_.p)->typeName;
    }
    return QStringLiteral("unknown");
}

QString Value::debugString() const {
    switch (kind_) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Int: return QString::number(u_.i);
    // Whole finite doubles get ".0", so 3 prints as 3.0 while 2.5 prints as 2.5.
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
        // A UTC DateTime of 5 microseconds prints as DateTime(5us UTC).
        return QStringLiteral("%1(%2us%3)").arg(typeName()).arg(u_.i).arg(isUtc() ? " UTC" : "");
    case Kind::BigInt: return QString::fromStdString(toBigInt().get_str());
    case Kind::Custom: return typeName() + "(" + QString::fromLatin1(customData().toHex()) + ")";
    default: {
        QStringList parts;
        // Every other kind is a list here and prints as its type name then its items, for example
        // List<int>[1, 2].
        for (const Value &e : toList()) parts << e.debugString();
        return typeName() + '[' + parts.join(", ") + ']';
    }
    }
}

// Values of different kinds are never equal, even when they hold the same numbers.
bool operator==(const Value &a, const Value &b) {
    if (a.kind_ != b.kind_) return false;
    using K = Value::Kind;
    switch (a.kind_) {
    case K::Null: return true;
    case K::Int: return a.u_.i == b.u_.i;
    // A NaN double compares unequal, even to itself.
    case K::Double: return a.u_.d == b.u_.d;
    case K::Bool: return a.u_.b == b.u_.b;
    case K::DateTime: return a.u_.i == b.u_.i && a.flag_ == b.flag_;
    case K::DateTimeWithoutTZ: return a.u_.i == b.u_.i;
    default: break;
    }
    // Scalar kinds have returned above, so a shared pointer here means one heap payload, equal to
    // itself.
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
    case K::List: {
        size_t n, m;
        const Value *x = listItems(a.u_.p, &n);
        const Value *y = listItems(b.u_.p, &m);
        // String and general lists compare item by item, whether they sit in arenas or standalone.
        return n == m && std::equal(x, x + n, y);
    }
    // Maps compare through Map's operator==, position by position.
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

// The kind seeds h and each part is folded in through mix in order, so maps and lists hash their
// items in the same order == compares them.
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
        for (size_t i = 0, n = mapSize(u_.p); i < n; ++i)
            h = mix(mix(h, mapKey(u_.p, i).hash()), mapValue(u_.p, i).hash());
        return h;
    }
    case Kind::BigInt: return mix(h, std::hash<std::string>()(toBigInt().get_str()));
    case Kind::Custom: return mix(h, qHash(customData()));
    default:
        // Lists are hashed through toList, which builds a vector of Values on every call.
        for (const Value &e : toList()) h = mix(h, e.hash());
        return h;
    }
}

// ---- Map ----

Map::Map() : p_(new MapPayload()) {}

// Goes through insert, so a repeated key keeps its first position and takes the last value given.
Map::Map(std::initializer_list<Entry> entries) : p_(new MapPayload()) {
    for (const auto &e : entries) insert(e.first, e.second);
}

// A copy shares the payload and adds one count; changes are deferred to detach.
Map::Map(const Map &o) noexcept : p_(o.p_) { retainPayload(p_); }
Map::Map(Map &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }

// Retaining o's payload before dropping our own keeps it alive when both handles share it.
Map &Map::operator=(const Map &o) noexcept {
    if (this != &o) {
        retainPayload(o.p_);
        this->~Map();
        p_ = o.p_;
    }
    return *this;
}

// The moved-from handle is left null; a null Map reads as empty and detach gives it a fresh
// payload.
Map &Map::operator=(Map &&o) noexcept {
    if (this != &o) {
        this->~Map();
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

Map::~Map() {
    if (p_) releaseMap(p_);
    p_ = nullptr;
}

// A decoded map is never changed in place: the first change copies it into entries of its own.
void Map::detach() {
    // A moved-from handle gets a new empty payload.
    if (!p_) {
        p_ = new MapPayload();
        return;
    }
    // A standalone payload held by this handle alone is changed in place; an arena map is copied
    // even when nothing else holds it.
    if (!inArena(p_) && p_->refs.load(std::memory_order_acquire) == 1) return;
    auto *copy = new MapPayload();
    if (inArena(p_)) {
        const size_t n = mapSize(p_);
        copy->entries.reserve(n);
        // Key and value are read through the arena helpers, so the copy has every entry in its
        // slot order.
        for (size_t i = 0; i < n; ++i) copy->entries.emplace_back(mapKey(p_, i), mapValue(p_, i));
    } else {
        copy->entries = ownMap(p_)->entries;
    }
    // The copy may cross the threshold, so its index is built here.
    copy->rebuildIndex();
    // Drops this handle's count on the old payload before taking the copy.
    this->~Map();
    p_ = copy;
}

size_t Map::size() const noexcept { return p_ ? mapSize(p_) : 0; }

// An existing key keeps its position and takes the new value. A NaN key is never found, so each
// insert of one appends.
void Map::insert(const Value &key, const Value &value) {
    detach();
    auto *own = static_cast<MapPayload *>(p_);
    ptrdiff_t i = own->indexOf(key);
    if (i >= 0) {
        own->entries[static_cast<size_t>(i)].second = value;
        return;
    }
    append(key, value);
}

// The key is not looked for here; insert does that before calling this.
void Map::append(const Value &key, const Value &value) {
    detach();
    auto *own = static_cast<MapPayload *>(p_);
    own->entries.emplace_back(key, value);
    // emplace leaves an earlier index entry for the same key in place.
    if (own->index) {
        if (!MapPayload::neverEqual(key)) own->index->emplace(key, static_cast<uint32_t>(own->entries.size() - 1));
    }
    else if (own->entries.size() > kMapIndexThreshold)
        own->rebuildIndex();
}

// Erasing moves every later entry down one place, so the index is rebuilt.
bool Map::remove(const Value &key) {
    detach();
    auto *own = static_cast<MapPayload *>(p_);
    ptrdiff_t i = own->indexOf(key);
    if (i < 0) return false;
    own->entries.erase(own->entries.begin() + i);
    own->rebuildIndex();
    return true;
}

// Detaches first, so reserving on a shared or decoded map already copies it.
void Map::reserve(size_t n) {
    detach();
    static_cast<MapPayload *>(p_)->entries.reserve(n);
}

// The pointer refers into the payload and lasts while it does, until this handle changes or goes.
const Value *Map::find(const Value &key) const {
    if (!p_) return nullptr;
    ptrdiff_t i = mapIndexOf(p_, key);
    return i < 0 ? nullptr : &mapValue(p_, static_cast<size_t>(i));
}

// A decoded map is searched through its layout by bytes; an indexed standalone map must build a
// Value to hash.
const Value *Map::find(std::string_view utf8Key) const {
    if (!p_) return nullptr;
    if (inArena(p_)) {
        const ptrdiff_t i = layoutMap(p_)->layout->indexOf(utf8Key);
        return i < 0 ? nullptr : &layoutMap(p_)->values()[i];
    }
    if (ownMap(p_)->index) return find(Value(utf8Key));
    for (const auto &e : ownMap(p_)->entries)
        if (e.first.isString() && e.first.utf8() == utf8Key) return &e.second;
    return nullptr;
}

// Copies out the found value, or defaultValue when the key is absent.
Value Map::value(const Value &key, const Value &defaultValue) const {
    const Value *v = find(key);
    return v ? *v : defaultValue;
}

Value Map::value(const char *utf8Key, const Value &defaultValue) const {
    const Value *v = find(std::string_view(utf8Key));
    return v ? *v : defaultValue;
}

namespace {
// Key and value side by side for a decoded map, made once when it is first iterated. The pairs
// are copies of the bits, not counted: the map's node and its layout hold what they refer to.
const Map::Entry *decodedPairs(const Payload *p) {
    // Made once per decoded map; later calls load the stored pointer.
    const LayoutMap *m = layoutMap(p);
    if (Map::Entry *pairs = m->pairs.load(std::memory_order_acquire)) return pairs;
    // At least one entry's room is allocated, so an empty map still gets a pointer that is not
    // null.
    auto *made = static_cast<Map::Entry *>(::operator new(std::max<size_t>(1, m->n) * sizeof(Map::Entry)));
    for (uint32_t i = 0; i < m->n; ++i) {
        std::memcpy(static_cast<void *>(&made[i].first), &m->layout->key(i), sizeof(Value));
        std::memcpy(static_cast<void *>(&made[i].second), &m->values()[i], sizeof(Value));
    }
    Map::Entry *expected = nullptr;
    // When two threads race, the first stored block wins and the other frees its own and returns
    // the winner.
    if (m->pairs.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    ::operator delete(made); // another thread was quicker
    return expected;
}
} // namespace

// A null handle gives null for both begin and end, which makes an empty range.
const Map::Entry *Map::begin() const noexcept {
    if (!p_) return nullptr;
    if (inArena(p_)) return decodedPairs(p_);
    return ownMap(p_)->entries.data();
}

const Map::Entry *Map::end() const noexcept {
    if (!p_) return nullptr;
    return begin() + mapSize(p_);
}

// Copies each key in the order that iteration visits them.
std::vector<Value> Map::keys() const {
    std::vector<Value> out;
    for (size_t i = 0, n = size(); i < n; ++i) out.push_back(mapKey(p_, i));
    return out;
}

std::vector<Value> Map::values() const {
    std::vector<Value> out;
    for (size_t i = 0, n = size(); i < n; ++i) out.push_back(mapValue(p_, i));
    return out;
}

// Equal maps must hold the same entries in the same positions, so the same entries inserted in
// another order compare unequal.
bool operator==(const Map &a, const Map &b) {
    if (a.p_ == b.p_) return true;
    const size_t n = a.size();
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (mapKey(a.p_, i) != mapKey(b.p_, i) || mapValue(a.p_, i) != mapValue(b.p_, i)) return false;
    return true;
}

} // namespace kevra
