#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QFuture>
#include <QString>

#include "kevra/box/box.h"

namespace kevra {

// What a read of chosen frames of a box file gave.
struct FramesRead {
    enum class Outcome {
        Read,  // values holds one value per place asked for, in the order asked
        Stale, // a place holds no intact frame of its key (the file changed since, or is damaged there)
        Busy,  // another process holds the box, or it is being opened or closed here
    };
    Outcome outcome = Outcome::Stale;
    // Decoded when asked for, on any thread.
    std::shared_ptr<const DetachedValues> values;
    // Why it was not read, for a debug line.
    QString detail;
};

// The box store's engine as the program sees it: the home folder of the box files and the open boxes.
class Engine {
public:
    virtual ~Engine() = default;

    // Sets the folder of boxes opened from now on; touches no file.
    virtual void init(const QString &path) = 0;
    // Makes the user's documents folder that folder; fails before the application object exists.
    virtual QFuture<void> initInDocuments() = 0;
    virtual std::optional<QString> homePath() const = 0;

    // Opens a box by name (any letter case); openings of one name at the same time share one load.
    virtual QFuture<BoxPtr> openBox(const QString &name) = 0;
    // An open box; throws KevraError when it is not open.
    virtual BoxPtr box(const QString &name) const = 0;
    virtual bool isBoxOpen(const QString &name) const = 0;

    // Reads the values of chosen frames of a box (places taken with BoxBase::placeOf) without
    // opening it. A box open here answers from its index; a closed one is read from its file with
    // its lock held, on a worker, and an opening of it meanwhile waits until the read is done.
    // A place names a frame, not the key's latest value: of a closed box, a frame written over
    // since still reads, so keep places only while the file is known unchanged (a stamp of it).
    // Completes on the UI thread; only a file that cannot be read at all fails the future.
    virtual QFuture<FramesRead> readFrames(const QString &name, std::vector<std::pair<Key, FramePlace>> places) = 0;
};

// The process-wide engine, made at its first use.
Engine &engine();

} // namespace kevra
