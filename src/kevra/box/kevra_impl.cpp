#include "kevra/box/kevra_impl.h"

#include <QPromise>

#include "kevra/box/box_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"

namespace kevra {

KevraImpl::KevraImpl() { registerBuiltInAdapters(*this); }

KevraImpl::~KevraImpl() = default;

void KevraImpl::init(const QString &path) {
    homePath_ = path;
    manager_ = BackendManager::select();
}

BoxPtr KevraImpl::box(const QString &name) const {
    auto it = boxes_.find(name.toLower());
    if (it == boxes_.end()) throw KevraError(QStringLiteral("Box not found. Did you forget to call Kevra.openBox()?"));
    return it->second;
}

bool KevraImpl::isBoxOpen(const QString &name) const { return boxes_.count(name.toLower()) != 0; }

void KevraImpl::unregisterBox(const QString &name) {
    const QString n = name.toLower();
    boxes_.erase(n);
    opening_.erase(n);
}

void KevraImpl::registerClosing(const QString &name, QFuture<void> closed) { closing_[name.toLower()] = closed; }

QFuture<BoxPtr> KevraImpl::openBox(const QString &name) {
    const QString n = name.toLower();
    if (auto it = boxes_.find(n); it != boxes_.end()) return readyFuture<BoxPtr>(it->second);
    if (auto it = opening_.find(n); it != opening_.end()) return it->second;

    auto promise = std::make_shared<QPromise<BoxPtr>>();
    promise->start();
    QFuture<BoxPtr> future = promise->future();
    opening_[n] = future;

    // The file work starts on a later turn; a box of the same name still closing releases its file first.
    auto closing = closing_.find(n);
    if (closing != closing_.end() && !closing->second.isFinished()) {
        closing->second.then(QCoreApplication::instance(), [this, n, promise] { startOpening(n, promise); })
            .onFailed(QCoreApplication::instance(), [this, n, promise] { startOpening(n, promise); });
    } else {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, n, promise] { startOpening(n, promise); }, Qt::QueuedConnection);
    }
    return future;
}

void KevraImpl::startOpening(const QString &n, std::shared_ptr<QPromise<BoxPtr>> promise) {
    closing_.erase(n);
    std::shared_ptr<BoxBaseImpl> box;
    try {
        std::unique_ptr<StorageBackendVm> backend =
            (manager_ ? *manager_ : BackendManager::select()).open(n, homePath_.value_or(QString()), homePath_.has_value());
        box = std::make_shared<BoxImpl>(n, this, std::move(backend));
        box->initialize();
        boxes_[n] = box;
        opening_.erase(n);
        promise->addResult(std::static_pointer_cast<Box>(box));
        promise->finish();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        opening_.erase(n);
        if (box) {
            // Releases the handles and the lock file; the box was never registered.
            BoxBaseImpl *raw = box.get();
            raw->close();
        }
        promise->setException(error);
        promise->finish();
    }
}

KevraImpl &Kevra() {
    static KevraImpl *instance = new KevraImpl(); // lives for the whole process
    return *instance;
}

} // namespace kevra
