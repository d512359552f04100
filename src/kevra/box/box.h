#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box_events.h"
#include "kevra/key.h"
#include "kevra/value.h"

namespace kevra {

class BoxListenable;

// Where the frame of one stored value lies in its box file.
struct FramePlace {
    int64_t offset = -1;
    uint32_t length = 0;
    friend bool operator==(const FramePlace &, const FramePlace &) = default;
};

// The values of a box as they were when taken, to be decoded on any thread without the box keeping
// them decoded: a whole-box read whose results are kept elsewhere costs its memory once.
class DetachedValues {
public:
    virtual ~DetachedValues() = default;
    virtual size_t size() const = 0;
    virtual const Key &key(size_t i) const = 0;
    // Safe on several threads at once.
    virtual Value value(size_t i) const = 0;
    // The entry under a string key of the i-th value when it is a map, decoding only that entry;
    // none when the value is not a map or has no such key. Safe on several threads at once.
    virtual std::optional<Value> field(size_t i, std::string_view name) const { return mapEntry(value(i), name); }
    // Where the i-th value's frame lay in the box file when the values were taken; none when it was
    // not written yet, or the values were not taken with their places (Box::placedValues).
    virtual std::optional<FramePlace> place(size_t) const { return std::nullopt; }
    // As BoxBase::valuesWhere over the values taken: in their order, of the values left out only
    // that entry decoded, on several threads for many values.
    std::vector<Value> valuesWhere(std::string_view field, const std::function<bool(const std::optional<Value> &)> &keep) const;
};

// An open box: synchronous reads from memory, asynchronous writes whose futures complete on the
// UI thread once the append has finished. Iteration is in key order: integer keys ascending, then
// string keys by UTF-16 code units. Write errors arrive through the returned futures.
class BoxBase {
public:
    virtual ~BoxBase() = default;

    virtual QString name() const = 0;
    virtual bool isOpen() const = 0;
    virtual QString path() const = 0;
    virtual size_t length() const = 0;

    // The stored value, also when it is null; defaultValue when the key is absent.
    virtual Value get(const Key &key, const Value &defaultValue = Value()) const = 0;
    virtual bool containsKey(const Key &key) const = 0;
    virtual std::vector<Key> keys() const = 0;
    virtual std::vector<Value> values() const = 0;
    // The values, in key order, whose map has under `field` an entry that `keep` accepts; keep is
    // given none when the value is not a map or has no such entry. Of the values left out, only
    // that entry is decoded. For a large box keep is called on several threads at once.
    virtual std::vector<Value> valuesWhere(std::string_view field,
                                           const std::function<bool(const std::optional<Value> &)> &keep) const;
    // The entries in key order, for decoding elsewhere (see DetachedValues).
    virtual std::shared_ptr<const DetachedValues> detachedValues() const;
    // As detachedValues(), with each frame's place in the file as it is now (DetachedValues::place):
    // a worker forms results that name frames without asking the box, whose places a compaction
    // moves on the UI thread.
    virtual std::shared_ptr<const DetachedValues> placedValues() const { return detachedValues(); }
    // Lets go of the copy of the file taken at opening: values not read yet are then read from the
    // file when asked for, and reads of many values read it again for their duration. For a box
    // whose values are kept decoded elsewhere, so their memory is not paid twice. Keeps the copy
    // when the file cannot serve them (replaced since, not openable).
    virtual void releaseLoadedBytes() {}
    // Where the frame holding this very value (not an equal one) under key lies in the file; none
    // when the key holds another value, or its frame is not written yet.
    virtual std::optional<FramePlace> placeOf(const Key &key, const Value &value) const;
    // Works on a closed box too: the entries as they were when it closed.
    virtual Map toMap() const = 0;

    virtual QFuture<void> put(const Key &key, const Value &value) = 0;
    // Keys of the map must be integers or strings.
    virtual QFuture<void> putAll(const Map &entries) = 0;
    virtual QFuture<void> putAll(const std::vector<std::pair<Key, Value>> &entries) = 0;
    virtual QFuture<void> deleteKey(const Key &key) = 0;
    virtual QFuture<void> deleteAll(const std::vector<Key> &keys) = 0;
    // As deleteAll for very many keys, so that no turn of the event loop takes them all: they leave
    // the index keysPerStep at a time, each step on a later turn and appended as a write of its
    // own (whole or absent). Between steps, reads see the keys of the steps done so far gone.
    // Completes once every step is written, or with the first failure: the keys of that step are
    // back, those of the steps before stay deleted and no step after it is taken. The box weighs a
    // compaction only after the last step, not once a share of the keys is gone.
    static constexpr size_t kKeysPerDeleteStep = 10000;
    virtual QFuture<void> deleteAllInSteps(std::vector<Key> keys, size_t keysPerStep = kKeysPerDeleteStep) {
        (void)keysPerStep;
        return deleteAll(keys);
    }
    // Stores under the next free integer key and completes with it.
    virtual QFuture<int64_t> add(const Value &value) = 0;
    // Completes with the number of entries removed.
    virtual QFuture<int64_t> clear() = 0;
    virtual QFuture<void> compact() = 0;
    virtual QFuture<void> close() = 0;
    // Completes once every write issued before it has finished, whether it succeeded or not; it
    // writes nothing itself. An operation over several boxes waits for it so that what it reads is
    // what the files hold.
    virtual QFuture<void> flush() = 0;

    // Writes whose values stay when their append fails: reads and later writes see them as written,
    // and writeUnwritten() appends them again. For writes that a log above the store finishes after
    // a restart (their values are in it), so that a failed append never shows them half applied.
    // The failure is still reported through the future. A box that does not keep writes rolls back.
    virtual QFuture<void> putAllKept(const std::vector<std::pair<Key, Value>> &entries) { return putAll(entries); }
    virtual QFuture<void> deleteAllKept(const std::vector<Key> &keys) { return deleteAll(keys); }
    // Appends, for every key a kept write left unwritten, what the box holds now (its value or its
    // absence); completes at once when there is none.
    virtual QFuture<void> writeUnwritten();
    virtual bool hasUnwritten() const { return false; }

    // Events of every change, delivered on a later turn of the event loop.
    virtual Subscription watch(std::function<void(const BoxEvent &)> onEvent, std::function<void()> onDone = {}) = 0;
};

class Box : public BoxBase {
public:
    // A listenable for screens; with keys, only changes of those keys reach it.
    virtual std::unique_ptr<BoxListenable> listenable(std::optional<std::vector<Key>> keys = std::nullopt) = 0;
};

using BoxPtr = std::shared_ptr<Box>;

} // namespace kevra
