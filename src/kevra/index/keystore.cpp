#include "kevra/index/keystore.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace kevra {

Keystore::Keystore() = default;

FramePtr Keystore::insert(const FramePtr &frame, bool notify, size_t keyHash) {
    FramePtr previous;
    if (frame->deleted) {
        previous = index_.remove(frame->key, keyHash);
    } else {
        if (frame->key.isInt() && frame->key.intValue() > autoIncrement_) autoIncrement_ = frame->key.intValue();
        previous = index_.insert(frame->key, frame, keyHash);
    }
    if (previous) ++deletedEntries_;
    if (notify && (!frame->deleted || previous)) notifier_.notify(*frame);
    return previous;
}

namespace {

// The frames of one batch, by address: a frame that a batch replaces is its own when the batch
// names the key twice. Open addressing over a flat table, as a batch may hold a hundred thousand.
class BatchFrames {
public:
    explicit BatchFrames(const std::vector<FramePtr> &frames) {
        size_t n = 16;
        while (n < frames.size() * 2) n *= 2;
        slots_.assign(n, nullptr);
        mask_ = n - 1;
        for (const FramePtr &f : frames) {
            size_t i = slotOf(f.get());
            while (slots_[i] && slots_[i] != f.get()) i = (i + 1) & mask_;
            slots_[i] = f.get();
        }
    }
    bool contains(const Frame *f) const {
        for (size_t i = slotOf(f); slots_[i]; i = (i + 1) & mask_)
            if (slots_[i] == f) return true;
        return false;
    }

private:
    size_t slotOf(const Frame *f) const { return (reinterpret_cast<uintptr_t>(f) >> 4) * 0x9e3779b97f4a7c15ULL >> 7 & mask_; }
    std::vector<const Frame *> slots_;
    size_t mask_ = 0;
};

} // namespace

FramePtr *KeyTransaction::findReplaced(const Key &key) {
    if (!indexed_) {
        at_.reserve(replaced.size());
        for (size_t i = 0; i < replaced.size(); ++i) at_.emplace(replaced[i].first, i);
        indexed_ = true;
    }
    const auto it = at_.find(key);
    return it == at_.end() || !replaced[it->second].second ? nullptr : &replaced[it->second].second;
}

void KeyTransaction::setReplaced(const Key &key, FramePtr frame) {
    if (FramePtr *f = findReplaced(key)) {
        *f = std::move(frame);
        return;
    }
    at_[key] = replaced.size();
    replaced.emplace_back(key, std::move(frame));
}

namespace {

// How far ahead of a lookup its slot and then its node are fetched.
constexpr size_t kSlotsAhead = 16, kNodesAhead = 8;

template <typename KeyAt> void prefetchAhead(const IndexableSkipList &index, size_t i, size_t n, const KeyAt &keyAt) {
    if (i + kSlotsAhead < n) index.prefetchSlot(keyAt(i + kSlotsAhead).hash());
    if (i + kNodesAhead < n) index.prefetchNode(keyAt(i + kNodesAhead).hash());
}

} // namespace

std::vector<char> Keystore::containsKeys(std::span<const Key> keys) const {
    std::vector<char> present(keys.size());
    const auto keyAt = [&](size_t i) -> const Key & { return keys[i]; };
    for (size_t i = 0; i < keys.size(); ++i) {
        prefetchAhead(index_, i, keys.size(), keyAt);
        present[i] = containsKey(keys[i]);
    }
    return present;
}

bool Keystore::beginTransaction(const std::vector<FramePtr> &frames, bool force) {
    KeyTransaction t;
    // Only what stood before the batch is worth restoring: a frame the batch itself put and then
    // replaced again must not come back when the batch fails. A frame already in the file is not
    // the batch's; only for an unwritten one are the batch's frames looked at.
    const bool small = frames.size() <= 16;
    std::optional<BatchFrames> mine;
    t.replaced.reserve(frames.size());
    const auto keyAt = [&](size_t i) -> const Key & { return frames[i]->key; };
    for (size_t i = 0; i < frames.size(); ++i) {
        const FramePtr &frame = frames[i];
        if (!small) prefetchAhead(index_, i, frames.size(), keyAt);
        if (!frame->deleted) t.added.push_back(frame->key);
        FramePtr previous = insert(frame, true);
        if (!previous) continue;
        bool first = true;
        if (previous->offset >= 0) {
            first = true;
        } else if (small) {
            for (size_t j = 0; j < i && first; ++j) first = frames[j] != previous;
        } else {
            if (!mine) mine.emplace(frames);
            first = !mine->contains(previous.get());
        }
        if (first) t.replaced.emplace_back(frame->key, std::move(previous));
    }
    if (!force && t.added.empty() && t.replaced.empty()) return false;
    transactions_.push_back(std::move(t));
    return true;
}

void Keystore::commitTransaction() {
    if (!transactions_.empty()) transactions_.pop_front();
}

void Keystore::cancelTransaction() {
    if (transactions_.empty()) return;
    KeyTransaction t = std::move(transactions_.front());
    transactions_.pop_front();

    // Frames this batch displaced go back, unless a later pending write touched the key: then that
    // write carries the frame to restore should it fail too.
    for (auto &[key, frame] : t.replaced) {
        if (!frame) continue;
        bool handedOn = false;
        for (KeyTransaction &later : transactions_) {
            if (later.findReplaced(key) ||
                std::find(later.added.begin(), later.added.end(), key) != later.added.end()) {
                later.setReplaced(key, frame);
                handedOn = true;
                break;
            }
        }
        if (!handedOn) {
            index_.insert(key, frame);
            notifier_.notify(*frame);
        }
    }

    // Keys this batch added are removed again, unless a later pending write owns them now.
    std::unordered_set<Key, KeyHash> handled;
    for (const Key &key : t.added) {
        if (!handled.insert(key).second) continue;
        const bool override = t.findReplaced(key) != nullptr;
        bool mentioned = false;
        for (KeyTransaction &later : transactions_) {
            if (FramePtr *replaced = later.findReplaced(key)) {
                if (!override) replaced->reset();
                mentioned = true;
                break;
            }
            if (std::find(later.added.begin(), later.added.end(), key) != later.added.end()) {
                mentioned = true;
                break;
            }
        }
        if (!mentioned && !override) {
            index_.remove(key);
            notifier_.notify(Frame::deletion(key));
        }
    }
}

int64_t Keystore::clear() {
    std::vector<FramePtr> taken = frameList();
    index_.clear();
    for (const FramePtr &f : taken) notifier_.add(BoxEvent{f->key, Value()});
    deletedEntries_ = 0;
    autoIncrement_ = -1;
    return static_cast<int64_t>(taken.size());
}

std::vector<Key> Keystore::getKeys() const {
    std::vector<Key> out;
    out.reserve(index_.length());
    for (auto it = index_.begin(); it != index_.end(); ++it) out.push_back(it.key());
    return out;
}

std::vector<FramePtr> Keystore::frameList() const {
    std::vector<FramePtr> out;
    out.reserve(index_.length());
    for (auto it = index_.begin(); it != index_.end(); ++it) out.push_back(it.frame());
    return out;
}

} // namespace kevra
