#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kevra/binary/same_bytes.h"
#include "kevra/value.h"
#include "kevra/value_arena.h"

namespace kevra {

// The key lists of the maps met while decoding, found again by the keys' stored bytes: records of
// one kind repeat the same keys in the same order, so their maps share one layout and a key costs a
// comparison of its bytes, not a lookup. A table is used by one thread at a time; the layouts it
// hands out are counted and outlive it. It copies the bytes it keeps, so it never views a buffer.
class KeyStrings {
public:
    struct Node {
        Node *parent = nullptr;
        std::string encoded; // the key as stored: type id and payload
        Value key;
        std::vector<Node *> children;
        detail::MapLayout *layout = nullptr; // of maps whose keys end here; made on first use
    };

    KeyStrings() = default;
    ~KeyStrings() {
        if (root_.layout) root_.layout->release();
        for (Node &n : nodes_)
            if (n.layout) n.layout->release();
    }
    KeyStrings(const KeyStrings &) = delete;
    KeyStrings &operator=(const KeyStrings &) = delete;

    Node *root() { return &root_; }
    // The next key after node whose stored bytes begin the `available` bytes at `bytes`; null when
    // none does.
    static Node *childAt(const Node *node, const uint8_t *bytes, size_t available) {
        for (Node *c : node->children)
            if (c->encoded.size() <= available && sameBytes(c->encoded.data(), bytes, c->encoded.size())) return c;
        return nullptr;
    }
    // Null when the table is full: maps of keys seldom seen get layouts of their own.
    Node *addChild(Node *node, const uint8_t *bytes, size_t n, Value key) {
        if (nodes_.size() >= kMaxNodes) return nullptr;
        Node &c = nodes_.emplace_back();
        c.parent = node;
        c.encoded.assign(reinterpret_cast<const char *>(bytes), n);
        c.key = std::move(key);
        node->children.push_back(&c);
        return &c;
    }
    // The keys from the first to node.
    static std::vector<Value> keysTo(const Node *node) {
        std::vector<Value> keys;
        for (const Node *n = node; n->parent; n = n->parent) keys.push_back(n->key);
        return std::vector<Value>(keys.rbegin(), keys.rend());
    }
    // The layout of maps whose keys lead to node, counted for the caller.
    detail::MapLayout *layoutOf(Node *node) {
        if (!node->layout) node->layout = detail::MapLayout::make(keysTo(node));
        node->layout->retain();
        return node->layout;
    }

private:
    static constexpr size_t kMaxNodes = 4096;
    Node root_;
    std::deque<Node> nodes_;
};

} // namespace kevra
