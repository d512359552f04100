#include "kevra/index/keystore.h"

#include <algorithm>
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

bool Keystore::beginTransaction(const std::vector<FramePtr> &frames, bool force) {
    KeyTransaction t;
    // Only what stood before the batch is worth restoring: a frame the batch itself put and then
    // replaced again must not come back when the batch fails.
    const bool small = frames.size() <= 16;
    std::unordered_set<Key, KeyHash> touched;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FramePtr &frame = frames[i];
        if (!frame->deleted) t.added.push_back(frame->key);
        FramePtr previous = insert(frame, true);
        bool first = true;
        if (small) {
            for (size_t j = 0; j < i && first; ++j) first = frames[j]->key != frame->key;
        } else {
            first = touched.insert(frame->key).second;
        }
        if (first && previous) t.deleted[frame->key] = std::move(previous);
    }
    if (!force && t.added.empty() && t.deleted.empty()) return false;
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
    for (auto &[key, frame] : t.deleted) {
        bool handedOn = false;
        for (KeyTransaction &later : transactions_) {
            if (later.deleted.count(key) ||
                std::find(later.added.begin(), later.added.end(), key) != later.added.end()) {
                later.deleted[key] = frame;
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
        const bool override = t.deleted.count(key) != 0;
        bool mentioned = false;
        for (KeyTransaction &later : transactions_) {
            auto it = later.deleted.find(key);
            if (it != later.deleted.end()) {
                if (!override) later.deleted.erase(it);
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
