/*
 * An ordered index that keeps keys in a skip list for ordered walks and in a linear-probing hash
 * table of slots for point lookups, each slot pointing at the same node the list links. Insert
 * first probes the table and, for a known key, swaps the value in place. For a new key it appends
 * through tail_ when the key sorts after the last one, or else searches down from the head, then
 * links the node and records its slot. Remove finds the node by hash, searches for its
 * predecessors (starting from the finger when it can) and unlinks it. Nodes come from huge blocks
 * for the count that reserve planned, and from the heap otherwise.
 */
#include "kevra/index/indexable_skip_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kevra/binary/same_bytes.h"

namespace kevra {

namespace {
bool sameKey(const IndexableSkipList::Node *n, const Key &key) {
    // An integer key matches only a node marked kIntKey; a string key compares its byte count
    // first, then the bytes stored inline after the links.
    if (!key.isString()) return n->keySize == IndexableSkipList::kIntKey && n->key == key;
    const std::string_view s = key.utf8();
    return n->keySize == s.size() && sameBytes(n->keyBytes(), s.data(), s.size());
}
} // namespace

IndexableSkipList::Node *IndexableSkipList::newNode(const Key &key, FramePtr frame, int level) {
    const size_t keyBytes = key.isString() ? key.utf8().size() : 0;
    // The header, then level + 1 links, then the key bytes. On a 64-bit build, level 2 with a
    // 5-byte key takes sizeof(Node) + 24 + 5 bytes.
    const size_t bytes = sizeof(Node) + sizeof(Node *) * static_cast<size_t>(level + 1) + keyBytes;
    void *mem = nullptr;
    if (nodesPlanned_ != 0) {
        --nodesPlanned_;
        // Rounded up to 8 so the next node's links stay aligned: 45 bytes take 48.
        const size_t aligned = (bytes + 7) & ~size_t(7);
        if (aligned > nodeRoom_) {
            // The unused tail of the previous block is left behind. When no block can be had, the
            // node falls back to the heap below.
            const detail::HugeBlock block = detail::takeHugeBlock(detail::kHugePageBytes, false);
            if (block.data) {
                nodeBlocks_.push_back(block);
                nodeAt_ = static_cast<char *>(block.data);
                nodeRoom_ = block.size;
            }
        }
        if (aligned <= nodeRoom_) {
            mem = nodeAt_;
            nodeAt_ += aligned;
            nodeRoom_ -= aligned;
            ++pooledNodes_;
        }
    }
    const bool pooled = mem != nullptr;
    if (!mem) mem = ::operator new(bytes);
    Node *n = static_cast<Node *>(mem);
    new (&n->key) Key(key);
    new (&n->value) FramePtr(std::move(frame));
    n->level = static_cast<int16_t>(level);
    // Lets freeNode tell block memory, which is never freed one node at a time, from heap memory.
    n->pooled = pooled;
    n->keySize = key.isString() ? static_cast<uint32_t>(keyBytes) : kIntKey;
    for (int i = 0; i <= level; ++i) n->next()[i] = nullptr;
    if (keyBytes) std::memcpy(const_cast<char *>(n->keyBytes()), key.utf8().data(), keyBytes);
    return n;
}

void IndexableSkipList::freeNode(Node *n) {
    n->key.~Key();
    n->value.~FramePtr();
    if (!n->pooled) {
        ::operator delete(n);
        return;
    }
    // Blocks go back together only once no block node remains in the list and no more are planned,
    // since a block cannot be returned piecemeal.
    if (--pooledNodes_ == 0 && nodesPlanned_ == 0) releaseNodeBlocks();
}

void IndexableSkipList::releaseNodeBlocks() {
    for (const detail::HugeBlock &b : nodeBlocks_) detail::giveHugeBlock(b);
    nodeBlocks_.clear();
    nodeAt_ = nullptr;
    nodeRoom_ = 0;
}

IndexableSkipList::IndexableSkipList() : random_(std::random_device{}()) {
    // A full-height sentinel. Its dummy key is never compared, because compareWithLast and the
    // searches skip over it.
    head_ = newNode(Key(int64_t(0)), nullptr, kMaxHeight - 1);
    for (auto &t : tail_) t = head_;
    // Table sizes stay powers of two, so the mask takes the place of a modulo.
    slots_.assign(16, Slot{0, nullptr, nullptr, nullptr});
    mask_ = 15;
}

IndexableSkipList::~IndexableSkipList() {
    clear();
    freeNode(head_);
}

// Each random bit is a coin flip: level k comes with probability 2^-(k+1), capped at kMaxHeight -
// 1, and one generator call serves 64 levels' worth of bits.
int IndexableSkipList::randomLevel() {
    int level = 0;
    for (;;) {
        if (bitsLeft_ == 0) {
            bits_ = random_();
            bitsLeft_ = 64;
        }
        const bool stop = bits_ & 1;
        bits_ >>= 1;
        --bitsLeft_;
        if (stop || level == kMaxHeight - 1) return level;
        ++level;
    }
}

IndexableSkipList::Slot IndexableSkipList::slotFor(size_t hash, Node *node) {
    const Frame *frame = node->value.get();
    return Slot{hash, node, frame, frame ? frame->encodedPlace() : nullptr};
}

const Frame *IndexableSkipList::findFrame(const Key &key) const {
    const size_t hash = key.hash();
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const Slot &s = slots_[i];
        // An empty slot ends the probe run. Because the table is kept at most half full, an empty
        // slot is always reached.
        if (!s.node) return nullptr;
        // Comparing hashes first avoids touching the node for most keys that merely share the same
        // run.
        if (s.hash != hash) continue;
        // The frame's fields that a read looks at span two cache lines; the value's first ones
        // come with it, and the rest as the decoder streams through them.
        __builtin_prefetch(s.frame);
        __builtin_prefetch(reinterpret_cast<const char *>(s.frame) + 64);
        if (s.encoded)
            for (int line = 0; line < 8; ++line) __builtin_prefetch(s.encoded + 64 * line);
        if (!sameKey(s.node, key)) continue;
        // Once decoded, the value is read from memory of its own.
        if (s.encoded && s.frame->isDecoded()) s.encoded = nullptr;
        return s.frame;
    }
}

void IndexableSkipList::forgetEncodedPlaces() const {
    for (const Slot &s : slots_) s.encoded = nullptr;
}

IndexableSkipList::Node *IndexableSkipList::findHashed(const Key &key, size_t hash) const {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const Slot &s = slots_[i];
        if (!s.node) return nullptr;
        if (s.hash == hash && sameKey(s.node, key)) return s.node;
    }
}

void IndexableSkipList::hashInsert(Node *node, size_t hash) {
    // The table grows before it would pass half full. With 16 slots and 8 keys, (8 + 1) * 2 = 18 >
    // 16, so it grows to 32.
    if ((length_ + 1) * 2 > slots_.size()) hashGrow();
    size_t i = hash & mask_;
    while (slots_[i].node) i = (i + 1) & mask_;
    slots_[i] = slotFor(hash, node);
}

void IndexableSkipList::hashGrow() { rehash(slots_.size() * 2); }

void IndexableSkipList::reserve(size_t n) {
    // Too few to fill a block: from the heap as single writes' are.
    constexpr size_t kPooledFrom = 4096;
    // For length 1000 and n = 6000, 5000 nodes are planned from blocks. For n = 3000, the 2000 new
    // nodes fall under 4096 and none are planned.
    if (n > length_ && n - length_ >= kPooledFrom) nodesPlanned_ = n - length_;
    size_t count = slots_.size();
    while (n * 2 > count) count *= 2;
    if (count != slots_.size()) rehash(count);
}

void IndexableSkipList::rehash(size_t slotCount) {
    detail::HugeVector<Slot> old;
    old.swap(slots_);
    slots_.assign(slotCount, Slot{0, nullptr, nullptr, nullptr});
    mask_ = slots_.size() - 1;
    for (const Slot &s : old) {
        if (!s.node) continue;
        size_t i = s.hash & mask_;
        while (slots_[i].node) i = (i + 1) & mask_;
        // Stored hashes are reused, so keys are not hashed again.
        slots_[i] = s;
    }
}

// Linear probing without tombstones: later entries of the run move back into the gap.
void IndexableSkipList::hashRemove(const Node *node, size_t hash) {
    // The node must be in the table: the probe runs until it finds it.
    size_t i = hash & mask_;
    while (slots_[i].node != node) i = (i + 1) & mask_;
    size_t gap = i;
    for (size_t j = (gap + 1) & mask_; slots_[j].node; j = (j + 1) & mask_) {
        const size_t home = slots_[j].hash & mask_;
        // Move the entry when its home is not inside (gap, j].
        const bool between = gap < j ? (home > gap && home <= j) : (home > gap || home <= j);
        if (!between) {
            slots_[gap] = slots_[j];
            gap = j;
        }
    }
    slots_[gap] = Slot{0, nullptr, nullptr, nullptr};
}

int IndexableSkipList::compareWithLast(const Key &key) const {
    // An empty list takes any key as larger, so the first insert appends.
    if (tail_[0] == head_) return 1;
    return defaultKeyComparator(key, tail_[0]->key);
}

FramePtr IndexableSkipList::insert(const Key &key, FramePtr frame, size_t hash) {
    for (size_t i = hash & mask_; slots_[i].node; i = (i + 1) & mask_) {
        Slot &s = slots_[i];
        if (s.hash != hash || !sameKey(s.node, key)) continue;
        FramePtr old = std::move(s.node->value);
        s.node->value = std::move(frame);
        // The list order is unchanged. The slot is rebuilt so that its frame and encoded pointer
        // follow the new value.
        s = slotFor(hash, s.node);
        return old;
    }
    Node *update[kMaxHeight];
    if (compareWithLast(key) > 0) {
        // Keys often arrive in order (a file of time-ordered ids): append without a search.
        for (int i = 0; i < height_; ++i) update[i] = tail_[i];
    } else {
        Node *prev = head_;
        for (int i = height_ - 1; i >= 0; --i) {
            Node *n = prev->next()[i];
            while (n && defaultKeyComparator(n->key, key) < 0) {
                prev = n;
                n = n->next()[i];
            }
            update[i] = prev;
        }
    }
    int level = randomLevel();
    if (level >= height_) {
        // Height grows by at most one level per insert. With height 3 and a random level of 7, the
        // node gets level 3 and the height becomes 4.
        level = height_;
        update[height_] = head_;
        ++height_;
    }
    Node *node = newNode(key, std::move(frame), level);
    for (int i = 0; i <= level; ++i) {
        node->next()[i] = update[i]->next()[i];
        update[i]->next()[i] = node;
        if (!node->next()[i]) tail_[i] = node;
    }
    hashInsert(node, hash);
    ++length_;
    return nullptr;
}

FramePtr IndexableSkipList::remove(const Key &key, size_t hash) {
    Node *node = findHashed(key, hash);
    if (!node) return nullptr;
    Node *update[kMaxHeight];
    Node *prev = head_;
    // Every node of the finger lies before the key when the one on the lowest level does.
    const bool fromFinger = fingerSet_ && finger_[0] != head_ && defaultKeyComparator(finger_[0]->key, key) < 0;
    for (int i = height_ - 1; i >= 0; --i) {
        // Height may have grown since the finger was set, so only its recorded levels are used.
        if (fromFinger && i < fingerHeight_ && finger_[i] != head_) prev = finger_[i];
        Node *n = prev->next()[i];
        // Stopping at the node itself keeps update[i] its immediate predecessor on every level it
        // occupies.
        while (n && n != node && defaultKeyComparator(n->key, key) < 0) {
            prev = n;
            n = n->next()[i];
        }
        update[i] = prev;
    }
    // The predecessors stay in the list after this node goes, so the finger remains valid for the
    // next remove.
    std::copy(update, update + height_, finger_);
    fingerHeight_ = height_;
    fingerSet_ = true;
    for (int i = 0; i <= node->level; ++i) {
        if (update[i]->next()[i] == node) update[i]->next()[i] = node->next()[i];
        if (tail_[i] == node) tail_[i] = update[i];
    }
    // The top level is dropped when the removed node was the only node on it.
    if (node->level == height_ - 1 && height_ > 1 && head_->next()[height_ - 1] == nullptr) --height_;
    hashRemove(node, hash);
    --length_;
    // The value is moved out before the node is destroyed, so the caller receives the frame.
    FramePtr frame = std::move(node->value);
    freeNode(node);
    return frame;
}

void IndexableSkipList::freeChain(Node *n) {
    while (n) {
        Node *next = n->next()[0];
        freeNode(n);
        n = next;
    }
}

void IndexableSkipList::unlinkAll() {
    for (int i = 0; i < kMaxHeight; ++i) {
        head_->next()[i] = nullptr;
        tail_[i] = head_;
    }
    height_ = 1;
    length_ = 0;
    fingerSet_ = false;
    slots_.assign(16, Slot{0, nullptr, nullptr, nullptr});
    mask_ = 15;
}

void IndexableSkipList::clear() {
    // The chain is saved first because unlinkAll detaches it from the head.
    Node *first = head_->next()[0];
    unlinkAll();
    nodesPlanned_ = 0;
    freeChain(first);
    if (pooledNodes_ == 0) releaseNodeBlocks();
}

} // namespace kevra
