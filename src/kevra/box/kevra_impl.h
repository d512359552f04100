#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include "kevra/backend/storage_backend_vm.h"
#include "kevra/binary/type_registry.h"
#include "kevra/box/box.h"
#include "kevra/engine.h"
#include "kevra/future.h"

namespace kevra {

class BoxBaseImpl;

// The engine: the home path of the box files, the adapter registry and the open boxes.
class KevraImpl : public TypeRegistryImpl, public Engine {
public:
    KevraImpl();
    ~KevraImpl() override;

    // Sets the folder of boxes opened from now on; touches no file.
    void init(const QString &path) override;
    QFuture<void> initInDocuments() override;
    std::optional<QString> homePath() const override { return homePath_; }
    // The file operations of boxes opened from now on (tests put failures in them).
    void setFileSystem(std::shared_ptr<FileSystem> files);

    // Opens a box by name (any letter case); openings of one name at the same time share one load.
    QFuture<BoxPtr> openBox(const QString &name) override;
    // An open box; throws KevraError when it is not open.
    BoxPtr box(const QString &name) const override;
    bool isBoxOpen(const QString &name) const override;
    // See Engine::readFrames (box/frame_reads.cpp).
    QFuture<FramesRead> readFrames(const QString &name, std::vector<std::pair<Key, FramePlace>> places) override;
    void unregisterBox(const QString &name);
    // Expires when the engine is destroyed; work queued for later checks it first.
    std::weak_ptr<const bool> aliveToken() const { return alive_; }

    // Called by a closing box: a new opening of the name waits until boxClosed says the file is free.
    void boxClosing(const QString &name);
    void boxClosed(const QString &name);

private:
    // A QFuture takes one continuation only, so every caller of an opening gets a promise of its own.
    struct Opening {
        std::vector<Completion<BoxPtr>> waiters;
        bool started = false; // its file work is under way on a worker
    };
    void startOpening(const QString &name);
    // On the UI thread, once the file work has ended: registers the box, or fails every waiter.
    void finishOpening(const QString &name, std::shared_ptr<BoxBaseImpl> box, std::exception_ptr error);

    std::unordered_map<QString, std::shared_ptr<BoxBaseImpl>> boxes_;
    std::unordered_map<QString, Opening> opening_;
    // Names whose box is closing, with the number of closes still running.
    std::unordered_map<QString, int> closing_;
    std::optional<BackendManager> manager_;
    std::shared_ptr<FileSystem> files_ = FileSystem::real();
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::optional<QString> homePath_;
    // The file work of openings. Last, so destroyed first: its destructor waits for work under way,
    // which reads this engine's adapters.
    QThreadPool openers_;
};

// The process-wide engine, made at its first use.
KevraImpl &Kevra();

} // namespace kevra
