#pragma once

#include <memory>
#include <unordered_set>

#include "kevra/backend/storage_backend_vm.h"
#include "kevra/box/box.h"
#include "kevra/box/taken_values.h"
#include "kevra/index/keystore.h"

namespace kevra {

class KevraImpl;

using CompactionStrategy = bool (*)(int64_t entries, int64_t deletedEntries);

// More than 60 garbage frames that are also more than 15 % of the live keys.
bool defaultCompactionStrategy(int64_t entries, int64_t deletedEntries);

class BoxBaseImpl : public Box, public std::enable_shared_from_this<BoxBaseImpl> {
public:
    BoxBaseImpl(QString name, KevraImpl *engine, std::unique_ptr<StorageBackendVm> backend);
    ~BoxBaseImpl() override;

    QString name() const override { return name_; }
    bool isOpen() const override { return open_; }
    QString path() const override { return backend_->path(); }
    size_t length() const override;

    Value get(const Key &key, const Value &defaultValue = Value()) const override;
    bool containsKey(const Key &key) const override;
    std::vector<Key> keys() const override;
    std::vector<Value> values() const override;
    std::shared_ptr<const DetachedValues> detachedValues() const override;
    std::shared_ptr<const DetachedValues> placedValues() const override;
    std::vector<Value> valuesWhere(std::string_view field,
                                   const std::function<bool(const std::optional<Value> &)> &keep) const override;
    Map toMap() const override;
    std::optional<FramePlace> placeOf(const Key &key, const Value &value) const override;
    void releaseLoadedBytes() override;

    QFuture<void> put(const Key &key, const Value &value) override;
    QFuture<void> putAll(const Map &entries) override;
    QFuture<void> putAll(const std::vector<std::pair<Key, Value>> &entries) override;
    QFuture<void> deleteKey(const Key &key) override;
    QFuture<void> deleteAll(const std::vector<Key> &keys) override;
    QFuture<void> deleteAllInSteps(std::vector<Key> keys, size_t keysPerStep = kKeysPerDeleteStep) override;
    QFuture<void> putAllKept(const std::vector<std::pair<Key, Value>> &entries) override;
    QFuture<void> deleteAllKept(const std::vector<Key> &keys) override;
    QFuture<void> writeUnwritten() override;
    bool hasUnwritten() const override { return !unwritten_.empty(); }
    QFuture<int64_t> add(const Value &value) override;
    QFuture<int64_t> clear() override;
    QFuture<void> compact() override;
    QFuture<void> close() override;
    QFuture<void> flush() override;
    Subscription watch(std::function<void(const BoxEvent &)> onEvent, std::function<void()> onDone = {}) override;
    std::unique_ptr<BoxListenable> listenable(std::optional<std::vector<Key>> keys = std::nullopt) override;

    void checkOpen() const;
    void initialize();
    // On the worker opening the box, before it is registered: takes its values for the first
    // detachedValues(), so that a whole-box read right after opening costs the UI thread nothing.
    void takeValuesAtOpening();

    Keystore &keystore() { return keystore_; }
    StorageBackendVm &backend() { return *backend_; }

protected:
    using Done = std::function<void(std::exception_ptr)>;
    enum class OnFailure { rollBack, keep };
    // allDecoded: the caller has just decoded every frame of the box.
    void releaseBytesOnceDecoded(bool allDecoded = false) const;
    // Once the index changed much, or the loaded bytes its pins hold go, the opening's take is let go.
    void forgetOpeningTake() const;
    // force: appended even when the index already holds the batch (writing unwritten keys again).
    QFuture<void> writeFrames(std::vector<FramePtr> frames, OnFailure onFailure = OnFailure::rollBack,
                              bool force = false);
    void performCompactionIfNeeded(Done done);
    struct DeleteSteps;
    void deleteStep(std::shared_ptr<DeleteSteps> steps);
    void compactThen(Done done);

    QString name_;
    KevraImpl *engine_;
    std::weak_ptr<const bool> engineAlive_;
    CompactionStrategy compactionStrategy_ = &defaultCompactionStrategy;
    std::unique_ptr<StorageBackendVm> backend_;
    Keystore keystore_;
    bool open_ = true;
    // Keys whose state in memory a failed kept write left out of the file, and how many kept
    // writes are in flight (while there are, completed batches say which keys reached the file).
    std::unordered_set<Key, KeyHash> unwritten_;
    int keptInFlight_ = 0;
    // Deletes in steps under way: until their last step, compaction waits (it would copy the live
    // frames again after every few steps).
    int deletesInSteps_ = 0;
    // The values taken at opening, patched with the writes since for detachedValues().
    mutable std::unique_ptr<PatchableTake> openingTake_;
};

// The one box class; made only by KevraImpl::openBox.
class BoxImpl final : public BoxBaseImpl {
public:
    using BoxBaseImpl::BoxBaseImpl;
};

} // namespace kevra
