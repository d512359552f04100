#pragma once

#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

#include <QFuture>

#include "kevra/index/change_notifier.h"
#include "kevra/index/indexable_skip_list.h"

namespace kevra {

// One issued write batch that changed the index and whose append has not finished.
struct KeyTransaction {
    std::vector<Key> added; // keys of the batch's value frames
    // The frames the batch replaced or removed, one per key (what stood before the batch), in
    // batch order; a null frame is an entry taken back. Only a failing write looks keys up in it,
    // so the lookup table is made then: a batch of a hundred thousand keys builds no table.
    std::vector<std::pair<Key, FramePtr>> replaced;

    // The entry of the key, or null.
    FramePtr *findReplaced(const Key &key);
    void setReplaced(const Key &key, FramePtr frame);

private:
    std::unordered_map<Key, size_t, KeyHash> at_; // key -> place in replaced, once looked up
    bool indexed_ = false;
};

// All live entries of an open box, the pending writes and the box's change notifier.
class Keystore {
public:
    Keystore();

    // Returns the replaced or removed frame, or null.
    FramePtr insert(const FramePtr &frame, bool notify = true) { return insert(frame, notify, frame->key.hash()); }
    // The same with the hash of the frame's key worked out before.
    FramePtr insert(const FramePtr &frame, bool notify, size_t keyHash);
    // Asks for the memory an insert of that hash will use.
    void prefetch(size_t keyHash) const { index_.prefetch(keyHash); }
    // Applies a batch and records it; false when it changed nothing (unless forced: then it is
    // recorded all the same).
    bool beginTransaction(const std::vector<FramePtr> &frames, bool force = false);
    void commitTransaction();
    void cancelTransaction();
    // Removes every key, announcing one deletion per key in key order; returns how many.
    int64_t clear();

    FramePtr get(const Key &key) const { return index_.get(key); }
    bool containsKey(const Key &key) const { return index_._getNode(key) != nullptr; }
    // Which of the keys are present (1) or not (0), in their order; for a batch of many keys.
    std::vector<char> containsKeys(std::span<const Key> keys) const;
    size_t length() const { return index_.length(); }
    // Room for n more keys.
    void reserve(size_t n) { index_.reserve(index_.length() + n); }
    const IndexableSkipList &frames() const { return index_; }
    // See IndexableSkipList::forgetEncodedPlaces.
    void forgetEncodedPlaces() const { index_.forgetEncodedPlaces(); }
    // Lets go of every entry as the box goes, the index freed on a worker when large; no events.
    // Freed here, not on a worker: a worker freeing memory the UI thread allocated holds the
    // allocator's lock against it (a closed archive slowed the next screen by 50 ms).
    void dropEntries() { index_.clear(); }
    std::vector<Key> getKeys() const;
    std::vector<FramePtr> frameList() const;

    int64_t autoIncrement() { return ++autoIncrement_; }
    int64_t deletedEntries() const { return deletedEntries_; }
    void resetDeletedEntries() { deletedEntries_ = 0; }
    size_t pendingTransactions() const { return transactions_.size(); }

    Subscription watch(std::function<void(const BoxEvent &)> onEvent, std::function<void()> onDone = {}) {
        return notifier_.listen(std::move(onEvent), std::move(onDone));
    }
    QFuture<void> close() { return notifier_.close(); }

private:
    ChangeNotifier notifier_;
    IndexableSkipList index_;
    std::deque<KeyTransaction> transactions_;
    int64_t deletedEntries_ = 0;
    int64_t autoIncrement_ = -1;
};

} // namespace kevra
