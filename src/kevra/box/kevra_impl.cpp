#include "kevra/box/kevra_impl.h"

#include "kevra/box/box_impl.h"
#include "kevra/box/kevra_x.h"
#include "kevra/error.h"
#include "kevra/future.h"

namespace kevra {

KevraImpl::KevraImpl() { registerBuiltInAdapters(*this); }

KevraImpl::~KevraImpl() = default;

void KevraImpl::init(const QString &path) {
    homePath_ = path;
    manager_ = BackendManager::select(files_);
}

QFuture<void> KevraImpl::initInDocuments() { return KevraX::initInDocuments(*this); }

void KevraImpl::setFileSystem(std::shared_ptr<FileSystem> files) {
    files_ = std::move(files);
    if (manager_) manager_ = BackendManager::select(files_);
}

BoxPtr KevraImpl::box(const QString &name) const {
    auto it = boxes_.find(name.toLower());
    if (it == boxes_.end()) throw KevraError(QStringLiteral("Box not found. Did you forget to call Kevra.openBox()?"));
    return it->second;
}

bool KevraImpl::isBoxOpen(const QString &name) const { return boxes_.count(name.toLower()) != 0; }

void KevraImpl::unregisterBox(const QString &name) { boxes_.erase(name.toLower()); }

void KevraImpl::boxClosing(const QString &name) { ++closing_[name.toLower()]; }

void KevraImpl::boxClosed(const QString &name) {
    const QString n = name.toLower();
    auto it = closing_.find(n);
    if (it == closing_.end()) return;
    if (--it->second > 0) return;
    closing_.erase(it);
    // An opening that waited for the file starts now.
    if (opening_.count(n)) startOpening(n);
}

QFuture<BoxPtr> KevraImpl::openBox(const QString &name) {
    const QString n = name.toLower();
    if (auto it = boxes_.find(n); it != boxes_.end()) return readyFuture<BoxPtr>(it->second);

    Completion<BoxPtr> waiter;
    QFuture<BoxPtr> future = waiter.future();
    auto [it, first] = opening_.try_emplace(n);
    it->second.push_back(waiter);
    if (!first) return future; // shares the opening under way

    // The file work starts on a later turn; a box of the same name still closing releases its file first.
    if (!closing_.count(n))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = aliveToken(), n] {
                if (alive.expired()) return;
                if (!closing_.count(n) && opening_.count(n)) startOpening(n);
            },
            Qt::QueuedConnection);
    return future;
}

void KevraImpl::startOpening(const QString &n) {
    auto waitersIt = opening_.find(n);
    if (waitersIt == opening_.end()) return;
    Waiters waiters = std::move(waitersIt->second);
    opening_.erase(waitersIt);
    std::shared_ptr<BoxBaseImpl> box;
    try {
        std::unique_ptr<StorageBackendVm> backend =
            (manager_ ? *manager_ : BackendManager::select(files_)).open(n, homePath_.value_or(QString()), homePath_.has_value());
        box = std::make_shared<BoxImpl>(n, this, std::move(backend));
        box->initialize();
        boxes_[n] = box;
        for (auto &waiter : waiters) waiter.succeed(std::static_pointer_cast<Box>(box));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Releases the handles and the lock file; the box was never registered.
        if (box) box->close();
        for (auto &waiter : waiters) waiter.fail(error);
    }
}

Engine &engine() { return Kevra(); }

KevraImpl &Kevra() {
    static KevraImpl *instance = new KevraImpl(); // lives for the whole process
    return *instance;
}

} // namespace kevra
