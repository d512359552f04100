#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "kevra/binary/frame.h"
#include "kevra/huge_blocks.h"

namespace kevra {

// The ordered index of a box: key to its latest frame, searched, inserted and deleted in expected
// logarithmic time; iteration walks the lowest level in key order.
class IndexableSkipList {
public:
    static constexpr int kMaxHeight = 12;

    struct Node {
        Key key;
        FramePtr value;
        int16_t level;    // index of its top link, 0 to 11
        bool pooled;      // cut from the list's node blocks
        uint32_t keySize; // the bytes of a string key, kIntKey for an integer key
        // level + 1 links follow the node in the same allocation, and then a string key's bytes:
        // a lookup compares them without reaching for the key's own allocation.
        Node **next() { return reinterpret_cast<Node **>(this + 1); }
        Node *const *next() const { return reinterpret_cast<Node *const *>(this + 1); }
        const char *keyBytes() const { return reinterpret_cast<const char *>(next() + level + 1); }
    };
    static constexpr uint32_t kIntKey = UINT32_MAX;

    class iterator {
    public:
        using value_type = Node;
        explicit iterator(const Node *n) : n_(n) {}
        const Key &key() const { return n_->key; }
        const FramePtr &frame() const { return n_->value; }
        const Node &operator*() const { return *n_; }
        const Node *operator->() const { return n_; }
        iterator &operator++() {
            n_ = n_->next()[0];
            return *this;
        }
        bool operator==(const iterator &o) const { return n_ == o.n_; }
        bool operator!=(const iterator &o) const { return n_ != o.n_; }

    private:
        const Node *n_;
    };

    IndexableSkipList();
    ~IndexableSkipList();
    IndexableSkipList(const IndexableSkipList &) = delete;
    IndexableSkipList &operator=(const IndexableSkipList &) = delete;

    // Returns the frame held before for the key, or null.
    FramePtr insert(const Key &key, FramePtr frame) { return insert(key, std::move(frame), key.hash()); }
    // The same with the key's hash worked out before (a load hashes keys on its workers).
    FramePtr insert(const Key &key, FramePtr frame, size_t hash);
    // Returns the frame removed, or null when the key is absent.
    FramePtr remove(const Key &key) { return remove(key, key.hash()); }
    FramePtr remove(const Key &key, size_t hash);
    // Asks for the lookup slot of a hash ahead of its insert.
    void prefetch(size_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    Node *_getNode(const Key &key) const { return findHashed(key, key.hash()); }
    // The frame of the key, or null. A cold lookup waits on memory for the slot, the node, the
    // frame and the frame's encoded value: the slot names the last three, so they are fetched
    // together instead of one after the other.
    const Frame *findFrame(const Key &key) const;
    // For lookups of many keys in a row: starts fetching the slot of a key met a few steps ahead,
    // and (a few steps later, the slot at hand) its node, so each lookup does not wait on memory
    // for both in turn.
    void prefetchSlot(size_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    void prefetchNode(size_t hash) const {
        if (const Node *n = slots_[hash & mask_].node) {
            __builtin_prefetch(n);
            __builtin_prefetch(reinterpret_cast<const char *>(n) + 64);
        }
    }
    // The loaded bytes that frames decode from are gone: the slots stop pointing into them.
    void forgetEncodedPlaces() const;
    FramePtr get(const Key &key) const {
        Node *n = _getNode(key);
        return n ? n->value : nullptr;
    }
    void clear();

    // Makes room for n keys in all, so that a bulk load does not grow the lookup table step by step
    // and cuts the nodes of that many keys to come from large blocks.
    void reserve(size_t n);

    size_t length() const { return length_; }
    int height() const { return height_; }
    iterator begin() const { return iterator(head_->next()[0]); }
    iterator end() const { return iterator(nullptr); }

private:
    // Point lookups go through a hash table beside the list; the list keeps the order.
    struct Slot {
        size_t hash;
        Node *node;            // null: empty
        const Frame *frame;    // the node's
        mutable const uint8_t *encoded; // where the frame's value lies in its loaded bytes, or null; a hint only
    };
    static Slot slotFor(size_t hash, Node *node);
    Node *findHashed(const Key &key, size_t hash) const;
    void hashInsert(Node *node, size_t hash);
    void hashRemove(const Node *node, size_t hash);
    void hashGrow();
    void rehash(size_t slotCount);
    int compareWithLast(const Key &key) const;

    int randomLevel();
    Node *newNode(const Key &key, FramePtr frame, int level);
    void freeNode(Node *n);
    void freeChain(Node *n);
    void releaseNodeBlocks();
    void unlinkAll();

    Node *head_;
    Node *tail_[kMaxHeight]; // the last node on each level, head when the level is empty
    // The nodes before the last removed key on each level, still in the list (only remove and
    // clear take nodes out, and each remove sets them anew): removals in key order, as a delete of
    // many keys a box listed comes, start their search there instead of at the head.
    Node *finger_[kMaxHeight];
    int fingerHeight_ = 0; // levels of the finger set
    bool fingerSet_ = false;
    detail::HugeVector<Slot> slots_;
    // The nodes of a bulk load, cut from huge blocks instead of a heap allocation each: a hundred
    // thousand of them would fault in their fresh pages one by one. The blocks go when their last
    // node does; on this (the list's) thread, as the nodes were made here.
    std::vector<detail::HugeBlock> nodeBlocks_;
    char *nodeAt_ = nullptr;   // the free end of the last block
    size_t nodeRoom_ = 0;      // bytes left there
    size_t nodesPlanned_ = 0;  // nodes still to be cut from blocks
    size_t pooledNodes_ = 0;   // nodes in the blocks that are still in the list
    size_t mask_ = 0;
    std::mt19937_64 random_;
    uint64_t bits_ = 0;
    int bitsLeft_ = 0;
    int height_ = 1;
    size_t length_ = 0;
};

} // namespace kevra
