#include "kevra/index/indexable_skip_list.h"

#include <cstdlib>
#include <new>

namespace kevra {

IndexableSkipList::Node *IndexableSkipList::newNode(const Key &key, FramePtr frame, int level) {
    void *mem = ::operator new(sizeof(Node) + sizeof(Node *) * static_cast<size_t>(level + 1));
    Node *n = static_cast<Node *>(mem);
    new (&n->key) Key(key);
    new (&n->value) FramePtr(std::move(frame));
    n->level = level;
    for (int i = 0; i <= level; ++i) n->next()[i] = nullptr;
    return n;
}

void IndexableSkipList::freeNode(Node *n) {
    n->key.~Key();
    n->value.~FramePtr();
    ::operator delete(n);
}

IndexableSkipList::IndexableSkipList() : random_(std::random_device{}()) {
    head_ = newNode(Key(int64_t(0)), nullptr, kMaxHeight - 1);
}

IndexableSkipList::~IndexableSkipList() {
    clear();
    freeNode(head_);
}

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

IndexableSkipList::Node *IndexableSkipList::_getNode(const Key &key) const {
    Node *prev = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        Node *n = prev->next()[i];
        while (n && defaultKeyComparator(n->key, key) < 0) {
            prev = n;
            n = n->next()[i];
        }
    }
    Node *n = prev->next()[0];
    return n && defaultKeyComparator(n->key, key) == 0 ? n : nullptr;
}

FramePtr IndexableSkipList::insert(const Key &key, FramePtr frame) {
    Node *update[kMaxHeight];
    Node *prev = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        Node *n = prev->next()[i];
        while (n && defaultKeyComparator(n->key, key) < 0) {
            prev = n;
            n = n->next()[i];
        }
        update[i] = prev;
    }
    Node *existing = prev->next()[0];
    if (existing && defaultKeyComparator(existing->key, key) == 0) {
        FramePtr old = std::move(existing->value);
        existing->value = std::move(frame);
        return old;
    }
    int level = randomLevel();
    if (level >= height_) {
        level = height_;
        update[height_] = head_;
        ++height_;
    }
    Node *node = newNode(key, std::move(frame), level);
    for (int i = 0; i <= level; ++i) {
        node->next()[i] = update[i]->next()[i];
        update[i]->next()[i] = node;
    }
    ++length_;
    return nullptr;
}

FramePtr IndexableSkipList::remove(const Key &key) {
    Node *update[kMaxHeight];
    Node *prev = head_;
    for (int i = height_ - 1; i >= 0; --i) {
        Node *n = prev->next()[i];
        while (n && defaultKeyComparator(n->key, key) < 0) {
            prev = n;
            n = n->next()[i];
        }
        update[i] = prev;
    }
    Node *node = prev->next()[0];
    if (!node || defaultKeyComparator(node->key, key) != 0) return nullptr;
    for (int i = 0; i <= node->level; ++i)
        if (update[i]->next()[i] == node) update[i]->next()[i] = node->next()[i];
    if (node->level == height_ - 1 && height_ > 1 && head_->next()[height_ - 1] == nullptr) --height_;
    --length_;
    FramePtr frame = std::move(node->value);
    freeNode(node);
    return frame;
}

void IndexableSkipList::clear() {
    Node *n = head_->next()[0];
    while (n) {
        Node *next = n->next()[0];
        freeNode(n);
        n = next;
    }
    for (int i = 0; i < kMaxHeight; ++i) head_->next()[i] = nullptr;
    height_ = 1;
    length_ = 0;
}

} // namespace kevra
