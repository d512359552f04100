#include "kevra/box/box_impl.h"

#include <algorithm>
#include <span>
#include <utility>

#include <QCoreApplication>
#include <QThread>

#include "kevra/binary/key_strings.h"
#include "kevra/binary/loaded_bytes.h"
#include "kevra/box/box_listenable.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"
#include "kevra/parallel.h"

namespace kevra {

bool defaultCompactionStrategy(int64_t entries, int64_t deletedEntries) {
    return deletedEntries > 60 && static_cast<double>(deletedEntries) / static_cast<double>(entries) > 0.15;
}

BoxBaseImpl::BoxBaseImpl(QString name, KevraImpl *engine, std::unique_ptr<StorageBackendVm> backend)
    : name_(std::move(name)), engine_(engine), backend_(std::move(backend)) {
    if (engine_) engineAlive_ = engine_->aliveToken();
}

BoxBaseImpl::~BoxBaseImpl() { keystore_.dropEntries(); }

void BoxBaseImpl::checkOpen() const {
    if (!open_) throw KevraError(QStringLiteral("Box has already been closed."));
}

void BoxBaseImpl::initialize() { backend_->initialize(*engine_, keystore_); }

size_t BoxBaseImpl::length() const {
    checkOpen();
    return keystore_.length();
}

Value BoxBaseImpl::get(const Key &key, const Value &defaultValue) const {
    checkOpen();
    if (const Frame *f = keystore_.frames().findFrame(key)) return f->value();
    return defaultValue;
}

bool BoxBaseImpl::containsKey(const Key &key) const {
    checkOpen();
    return keystore_.containsKey(key);
}

std::vector<Key> BoxBaseImpl::keys() const {
    checkOpen();
    return keystore_.getKeys();
}

namespace {

std::vector<const Frame *> framesInKeyOrder(const Keystore &keystore) {
    std::vector<const Frame *> frames;
    frames.reserve(keystore.length());
    for (auto it = keystore.frames().begin(); it != keystore.frames().end(); ++it) frames.push_back(it.frame().get());
    return frames;
}

// The loaded bytes the frames still encoded decode from, held in memory while the pins live.
template <typename Frames>
std::vector<std::shared_ptr<const void>> pinSources(const Frames &frames) {
    SourcePins pins;
    for (const auto &f : frames) pins.note(*f);
    return std::move(pins).take();
}

// Decodes the frames still encoded, spread over threads when there are many. One pass over the
// frames finds them, their sources and their arena sizes: each pass over a large box's frames
// waits on memory at every frame.
void decodeAll(const std::vector<const Frame *> &frames) {
    std::vector<const Frame *> encoded;
    std::vector<size_t> arenaBefore{0}; // arena bytes of the encoded frames before each
    std::vector<std::shared_ptr<const void>> pins;
    const LoadedBytes *last = nullptr;
    for (const Frame *f : frames) {
        if (f->isDecoded()) continue;
        encoded.push_back(f);
        arenaBefore.push_back(arenaBefore.back() + f->arenaBytes());
        const LoadedBytes *bytes = &f->source()->bytes();
        if (bytes == last) continue;
        last = bytes;
        // The loaded bytes the frames decode from, held in memory while the pins live.
        if (std::none_of(pins.begin(), pins.end(), [&](const auto &p) { return p.get() == bytes; }))
            pins.push_back(std::shared_ptr<const void>(bytes->pin(), bytes));
    }
    if (encoded.empty()) return;
    // Pieces of one slab's worth of arenas (a few thousand values), taken by whichever worker is
    // free: the slab of each is cut to what its values take.
    constexpr size_t kPieceArenaBytes = size_t(4) << 20, kPieceFrames = 4096;
    std::vector<size_t> pieceStart;
    for (size_t i = 0; i < encoded.size(); ++i)
        if (pieceStart.empty() || i - pieceStart.back() >= kPieceFrames ||
            arenaBefore[i + 1] - arenaBefore[pieceStart.back()] > kPieceArenaBytes)
            pieceStart.push_back(i);
    const size_t pieces = pieceStart.size();
    pieceStart.push_back(encoded.size());
    const unsigned workers = std::min<unsigned>(sharesFor(encoded.size(), 1024), static_cast<unsigned>(pieces));
    std::vector<std::unique_ptr<KeyStrings>> keyStrings(workers); // one table for each worker
    runPieces(
        workers, pieces,
        [&](unsigned w, size_t piece) {
            if (!keyStrings[w]) keyStrings[w] = std::make_unique<KeyStrings>();
            const size_t begin = pieceStart[piece], end = pieceStart[piece + 1];
            detail::SlabCursor slabs(arenaBefore[end] - arenaBefore[begin]);
            for (size_t i = begin; i < end; ++i) encoded[i]->decode(*keyStrings[w], &slabs);
        },
        [] {});
}

} // namespace

std::vector<Value> BoxBaseImpl::values() const {
    checkOpen();
    const std::vector<const Frame *> frames = framesInKeyOrder(keystore_);
    decodeAll(frames);
    std::vector<Value> out;
    out.reserve(frames.size());
    for (const Frame *f : frames) out.push_back(f->value());
    // Every frame of the box was among them.
    releaseBytesOnceDecoded(true);
    return out;
}

// Once every value is decoded, the copy of the file taken at opening serves nothing: reads answer
// from the decoded values, compaction copies from the file. Only while no write is pending, as a
// cancelled write brings back the frame it replaced, which may never have been decoded.
void BoxBaseImpl::releaseBytesOnceDecoded(bool allDecoded) const {
    // Only on the box's thread (the application's): decodings on other threads hold pins of the
    // bytes, which a release leaves alone.
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) return;
    if (keystore_.pendingTransactions() != 0) return;
    if (!allDecoded)
        for (auto it = keystore_.frames().begin(); it != keystore_.frames().end(); ++it)
            if (!it.frame()->isDecoded()) return;
    forgetOpeningTake();
    backend_->releaseLoadedBytes();
    keystore_.forgetEncodedPlaces();
}

namespace {

// Copies of the values already read; used by boxes that keep no encoded frames.
class CopiedValues final : public DetachedValues {
public:
    CopiedValues(std::vector<Key> keys, std::vector<Value> values) : keys_(std::move(keys)), values_(std::move(values)) {}
    size_t size() const override { return values_.size(); }
    const Key &key(size_t i) const override { return keys_[i]; }
    Value value(size_t i) const override { return values_[i]; }

private:
    std::vector<Key> keys_;
    std::vector<Value> values_;
};

// The frames with their places in the file as taken: each value is decoded from the loaded bytes
// on request.
class PlacedValues final : public DetachedValues {
public:
    // The bytes are pinned for as long as these values live: they are read on other threads.
    PlacedValues(std::vector<FramePtr> frames, std::vector<FramePlace> places)
        : frames_(std::move(frames)), places_(std::move(places)), pins_(pinSources(frames_)) {}
    size_t size() const override { return frames_.size(); }
    const Key &key(size_t i) const override { return frames_[i]->key; }
    Value value(size_t i) const override { return frames_[i]->decodedCopy(); }
    std::optional<Value> field(size_t i, std::string_view name) const override { return frames_[i]->field(name); }
    std::optional<FramePlace> place(size_t i) const override {
        if (i >= places_.size() || places_[i].offset < 0) return std::nullopt;
        return places_[i];
    }

private:
    std::vector<FramePtr> frames_;
    std::vector<FramePlace> places_; // as the frames lay when taken; the frames' own may move since
    std::vector<std::shared_ptr<const void>> pins_;
};

} // namespace

std::shared_ptr<const DetachedValues> BoxBase::detachedValues() const {
    return std::make_shared<CopiedValues>(keys(), values());
}

std::shared_ptr<const DetachedValues> BoxBaseImpl::detachedValues() const {
    checkOpen();
    if (openingTake_) return openingTake_->take(keystore_);
    return takeValues(keystore_);
}

void BoxBaseImpl::takeValuesAtOpening() {
    if (keystore_.length() != 0) openingTake_ = std::make_unique<PatchableTake>(keystore_);
}

void BoxBaseImpl::forgetOpeningTake() const {
    if (!openingTake_) return;
    std::shared_ptr<const FrameValues> base = openingTake_->base();
    openingTake_.reset();
    letGo(std::move(base));
}

std::shared_ptr<const DetachedValues> BoxBaseImpl::placedValues() const {
    checkOpen();
    std::vector<FramePtr> frames;
    std::vector<FramePlace> places;
    frames.reserve(keystore_.length());
    places.reserve(keystore_.length());
    for (auto it = keystore_.frames().begin(); it != keystore_.frames().end(); ++it) {
        const FramePtr &f = it.frame();
        const bool written = f->offset >= 0 && f->length && *f->length > 0;
        places.push_back(written ? FramePlace{f->offset, uint32_t(*f->length)} : FramePlace{});
        frames.push_back(f);
    }
    return std::make_shared<PlacedValues>(std::move(frames), std::move(places));
}

std::vector<Value> DetachedValues::valuesWhere(std::string_view name,
                                               const std::function<bool(const std::optional<Value> &)> &keep) const {
    std::vector<char> kept(size());
    runShares(sharesFor(kept.size(), 4096), kept.size(), [&](unsigned, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) kept[i] = keep(field(i, name));
    });
    std::vector<size_t> picked;
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i]) picked.push_back(i);
    std::vector<Value> out(picked.size());
    runShares(sharesFor(picked.size(), 1024), picked.size(), [&](unsigned, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) out[k] = value(picked[k]);
    });
    return out;
}

std::vector<Value> BoxBase::valuesWhere(std::string_view field,
                                        const std::function<bool(const std::optional<Value> &)> &keep) const {
    std::vector<Value> out;
    for (const Value &v : values())
        if (keep(mapEntry(v, field))) out.push_back(v);
    return out;
}

std::vector<Value> BoxBaseImpl::valuesWhere(std::string_view field,
                                            const std::function<bool(const std::optional<Value> &)> &keep) const {
    checkOpen();
    // Looking into stored values and decoding the ones kept is spread over threads.
    const std::vector<const Frame *> frames = framesInKeyOrder(keystore_);
    const auto pins = pinSources(frames);
    const unsigned workers = sharesFor(frames.size(), 4096);
    std::vector<std::vector<const Frame *>> kept(workers);
    runShares(workers, frames.size(), [&](unsigned w, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (keep(frames[i]->field(field))) kept[w].push_back(frames[i]);
    });
    std::vector<const Frame *> all;
    for (const auto &share : kept) all.insert(all.end(), share.begin(), share.end());
    // Kept values often lie together (keys in time order), so they are shared out anew.
    decodeAll(all);
    std::vector<Value> out;
    out.reserve(all.size());
    for (const Frame *f : all) out.push_back(f->value());
    return out;
}

Map BoxBaseImpl::toMap() const {
    const auto pins = pinSources(framesInKeyOrder(keystore_));
    Map m;
    m.reserve(keystore_.length());
    for (auto it = keystore_.frames().begin(); it != keystore_.frames().end(); ++it)
        m.append(it.key().value(), it.frame()->value());
    return m;
}

void BoxBaseImpl::releaseLoadedBytes() {
    checkOpen();
    // Its pins would keep the bytes in memory.
    forgetOpeningTake();
    backend_->releaseLoadedBytes();
    keystore_.forgetEncodedPlaces();
}

QFuture<void> BoxBaseImpl::put(const Key &key, const Value &value) {
    std::vector<FramePtr> frames;
    frames.push_back(makeFrame(key, value));
    return writeFrames(std::move(frames));
}

QFuture<void> BoxBaseImpl::putAll(const Map &entries) {
    std::vector<FramePtr> frames;
    frames.reserve(entries.size());
    try {
        for (const auto &e : entries) frames.push_back(makeFrame(Key(e.first), e.second));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return writeFrames(std::move(frames));
}

QFuture<void> BoxBaseImpl::putAll(const std::vector<std::pair<Key, Value>> &entries) {
    std::vector<FramePtr> frames;
    frames.reserve(entries.size());
    for (const auto &e : entries) frames.push_back(makeFrame(e.first, e.second));
    return writeFrames(std::move(frames));
}

QFuture<void> BoxBaseImpl::deleteKey(const Key &key) { return deleteAll({key}); }

namespace {

// Deletion frames of the keys the box holds, in the keys' order.
std::vector<FramePtr> deletionsOfPresent(const Keystore &keystore, std::span<const Key> keys) {
    const std::vector<char> present = keystore.containsKeys(keys);
    std::vector<FramePtr> frames;
    frames.reserve(size_t(std::count(present.begin(), present.end(), 1)));
    for (size_t i = 0; i < keys.size(); ++i)
        if (present[i]) frames.push_back(makeDeletionFrame(keys[i]));
    return frames;
}

} // namespace

QFuture<void> BoxBaseImpl::deleteAll(const std::vector<Key> &keys) {
    if (!open_) return failedFuture<void>(KevraError(QStringLiteral("Box has already been closed.")));
    return writeFrames(deletionsOfPresent(keystore_, keys));
}

struct BoxBaseImpl::DeleteSteps {
    std::vector<Key> keys;
    size_t perStep;
    size_t next = 0;
    Completion<void> done;
};

QFuture<void> BoxBaseImpl::deleteAllInSteps(std::vector<Key> keys, size_t keysPerStep) {
    if (!open_) return failedFuture<void>(KevraError(QStringLiteral("Box has already been closed.")));
    auto steps = std::make_shared<DeleteSteps>(DeleteSteps{std::move(keys), std::max<size_t>(1, keysPerStep), 0, {}});
    QFuture<void> done = steps->done.future();
    ++deletesInSteps_;
    deleteStep(std::move(steps));
    return done;
}

void BoxBaseImpl::deleteStep(std::shared_ptr<DeleteSteps> steps) {
    const size_t begin = steps->next, end = std::min(begin + steps->perStep, steps->keys.size());
    steps->next = end;
    const bool last = end == steps->keys.size();
    // The last step's append weighs a compaction, as any write's does.
    if (last) --deletesInSteps_;
    if (!open_) {
        if (!last) --deletesInSteps_;
        steps->done.fail(std::make_exception_ptr(KevraError(QStringLiteral("Box has already been closed."))));
        return;
    }
    QFuture<void> written = writeFrames(deletionsOfPresent(keystore_, std::span<const Key>(steps->keys).subspan(begin, end - begin)));
    // The step's keys are done with: freed a step at a time, not all at the end.
    for (size_t i = begin; i < end; ++i) steps->keys[i] = Key(0);
    if (last) {
        steps->done.follow(written);
        return;
    }
    auto self = shared_from_this();
    whenFinished(written, QCoreApplication::instance(), [self, steps](QFuture<void> step) mutable {
        if (const std::exception_ptr error = exceptionOf(step)) {
            --self->deletesInSteps_;
            steps->done.fail(error);
            return;
        }
        self->deleteStep(std::move(steps));
    });
}

QFuture<int64_t> BoxBaseImpl::add(const Value &value) {
    if (!open_) return failedFuture<int64_t>(KevraError(QStringLiteral("Box has already been closed.")));
    const int64_t key = keystore_.autoIncrement();
    Completion<int64_t> done;
    put(Key(key), value).then(QtFuture::Launch::Sync, [done, key] { done.succeed(key); }).onFailed([done] {
        done.fail(std::current_exception());
    });
    return done.future();
}

QFuture<void> BoxBaseImpl::putAllKept(const std::vector<std::pair<Key, Value>> &entries) {
    std::vector<FramePtr> frames;
    frames.reserve(entries.size());
    for (const auto &e : entries) frames.push_back(makeFrame(e.first, e.second));
    return writeFrames(std::move(frames), OnFailure::keep);
}

QFuture<void> BoxBaseImpl::deleteAllKept(const std::vector<Key> &keys) {
    if (!open_) return failedFuture<void>(KevraError(QStringLiteral("Box has already been closed.")));
    return writeFrames(deletionsOfPresent(keystore_, keys), OnFailure::keep);
}

QFuture<void> BoxBase::writeUnwritten() { return readyFuture(); }

QFuture<void> BoxBaseImpl::writeUnwritten() {
    if (!open_ || unwritten_.empty()) return readyFuture();
    std::vector<FramePtr> frames;
    frames.reserve(unwritten_.size());
    for (const Key &k : unwritten_) {
        if (FramePtr f = keystore_.get(k))
            frames.push_back(makeFrame(k, f->value()));
        else
            frames.push_back(makeDeletionFrame(k));
    }
    return writeFrames(std::move(frames), OnFailure::keep, true);
}

QFuture<void> BoxBaseImpl::writeFrames(std::vector<FramePtr> frames, OnFailure onFailure, bool force) {
    if (!open_) return failedFuture<void>(KevraError(QStringLiteral("Box has already been closed.")));
    // A key the file cannot hold is refused before anything changes.
    try {
        for (const FramePtr &f : frames) f->key.checkStorable();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    if (frames.empty() || !keystore_.beginTransaction(frames, force)) return readyFuture();
    if (openingTake_ && !openingTake_->note(frames)) forgetOpeningTake();
    const bool keep = onFailure == OnFailure::keep;
    // Only while some key may be unwritten is it worth knowing which keys a batch wrote.
    std::vector<Key> keys;
    if (keep || keptInFlight_ > 0 || !unwritten_.empty()) {
        keys.reserve(frames.size());
        for (const FramePtr &f : frames) keys.push_back(f->key);
    }
    if (keep) ++keptInFlight_;
    Completion<void> done;
    auto self = shared_from_this();
    backend_->writeFrames(std::move(frames), [self, done, keep, keys = std::move(keys)](std::exception_ptr error) {
        if (keep) --self->keptInFlight_;
        if (error) {
            if (keep) {
                // The values stay as written; the file gets them from writeUnwritten().
                self->keystore_.commitTransaction();
                self->unwritten_.insert(keys.begin(), keys.end());
            } else {
                self->keystore_.cancelTransaction();
            }
            done.fail(error);
            return;
        }
        self->keystore_.commitTransaction();
        for (const Key &k : keys) self->unwritten_.erase(k);
        self->performCompactionIfNeeded([done](std::exception_ptr compactionError) { done.settle(compactionError); });
    });
    return done.future();
}

void BoxBaseImpl::performCompactionIfNeeded(Done done) {
    // A compaction copies only frames in the file: it would drop the older frame of a key whose
    // kept value is not written yet, and a restart would then find neither.
    if (open_ && keptInFlight_ == 0 && unwritten_.empty() && deletesInSteps_ == 0 && compactionStrategy_(static_cast<int64_t>(keystore_.length()), keystore_.deletedEntries())) {
        compactThen(std::move(done));
        return;
    }
    done(nullptr);
}

void BoxBaseImpl::compactThen(Done done) {
    if (!open_) {
        done(std::make_exception_ptr(KevraError(QStringLiteral("Box has already been closed."))));
        return;
    }
    if (keystore_.deletedEntries() == 0 || keptInFlight_ > 0 || !unwritten_.empty()) {
        done(nullptr);
        return;
    }
    auto self = shared_from_this();
    backend_->compact(keystore_.frameList(), [self, done = std::move(done)](std::exception_ptr error) {
        if (!error) self->keystore_.resetDeletedEntries();
        done(error);
    });
}

QFuture<void> BoxBaseImpl::flush() {
    if (!open_) return readyFuture();
    Completion<void> done;
    // The box's file work runs in call order, so an empty task runs after every write before it.
    backend_->sync().syncWrite([] {}, [done](std::exception_ptr) { done.succeed(); });
    return done.future();
}

QFuture<void> BoxBaseImpl::compact() {
    Completion<void> done;
    compactThen([done](std::exception_ptr error) { done.settle(error); });
    return done.future();
}

QFuture<int64_t> BoxBaseImpl::clear() {
    if (!open_) return failedFuture<int64_t>(KevraError(QStringLiteral("Box has already been closed.")));
    Completion<int64_t> done;
    auto self = shared_from_this();
    backend_->clear([self, done](std::exception_ptr error) {
        if (error) {
            done.fail(error);
            return;
        }
        self->unwritten_.clear();
        self->forgetOpeningTake();
        done.succeed(self->keystore_.clear());
    });
    return done.future();
}

QFuture<void> BoxBaseImpl::close() {
    if (!open_) return readyFuture();
    open_ = false;
    Completion<void> done;
    forgetOpeningTake();
    keystore_.close();
    if (engine_) {
        engine_->unregisterBox(name_);
        engine_->boxClosing(name_);
    }
    auto self = shared_from_this();
    backend_->close([self, done](std::exception_ptr error) {
        // The engine may be gone when a box outlives it (tests, shutdown).
        if (self->engine_ && !self->engineAlive_.expired()) self->engine_->boxClosed(self->name_);
        done.settle(error);
    });
    return done.future();
}

Subscription BoxBaseImpl::watch(std::function<void(const BoxEvent &)> onEvent, std::function<void()> onDone) {
    checkOpen();
    return keystore_.watch(std::move(onEvent), std::move(onDone));
}

std::unique_ptr<BoxListenable> BoxBaseImpl::listenable(std::optional<std::vector<Key>> keys) {
    return std::make_unique<BoxListenable>(std::static_pointer_cast<Box>(shared_from_this()), std::move(keys));
}

} // namespace kevra
