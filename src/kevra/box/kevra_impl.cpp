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
    it->second.waiters.push_back(waiter);
    if (!first) return future; // shares the opening under way

    // The file work starts on a later turn; a box of the same name still closing releases its file first.
    if (!closing_.count(n))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = aliveToken(), n] {
                if (alive.expired()) return;
                if (!closing_.count(n)) startOpening(n);
            },
            Qt::QueuedConnection);
    return future;
}

// The lock, the load, the frames' checks and the index of a large box take a while: they run on a
// worker, so the window stays responsive. The box is not registered, and so not reachable, until
// finishOpening; on the worker it touches nothing of the engine but the adapters, which stay as
// they are once the engine is made, and which the engine keeps until the work has ended.
void KevraImpl::startOpening(const QString &n) {
    auto it = opening_.find(n);
    if (it == opening_.end() || it->second.started) return;
    it->second.started = true;
    BackendManager manager = manager_ ? *manager_ : BackendManager::select(files_);
    openers_.start([this, alive = aliveToken(), n, manager = std::move(manager), home = homePath_]() mutable {
        std::shared_ptr<BoxBaseImpl> box;
        std::exception_ptr error;
        try {
            box = std::make_shared<BoxImpl>(n, this, manager.open(n, home.value_or(QString()), home.has_value()));
            box->initialize();
            box->takeValuesAtOpening();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, n, box = std::move(box), error]() mutable {
                // An engine that is gone leaves the box unregistered: dropping it frees the file.
                if (!alive.expired()) finishOpening(n, std::move(box), error);
            },
            Qt::QueuedConnection);
    });
}

void KevraImpl::finishOpening(const QString &n, std::shared_ptr<BoxBaseImpl> box, std::exception_ptr error) {
    std::vector<Completion<BoxPtr>> waiters;
    if (auto it = opening_.find(n); it != opening_.end()) {
        waiters = std::move(it->second.waiters);
        opening_.erase(it);
    }
    if (!error) {
        boxes_[n] = box;
        for (auto &waiter : waiters) waiter.succeed(std::static_pointer_cast<Box>(box));
        return;
    }
    // Releases the handles and the lock file; the box was never registered.
    if (box) box->close();
    for (auto &waiter : waiters) waiter.fail(error);
}

Engine &engine() { return Kevra(); }

KevraImpl &Kevra() {
    static KevraImpl *instance = new KevraImpl(); // lives for the whole process
    return *instance;
}

} // namespace kevra
