#include "db/category_db.h"

#include "db/dbs.h"
#include "db/product_db.h"
#include "db/write_sequence.h"

#include <QThreadPool>

namespace tillora {

namespace {
std::vector<Category> allCategories() {
    kevra::Box &box = DB::categories();
    std::vector<Category> categories;
    for (const kevra::Key &key : box.keys())
        categories.push_back(Category::fromMap(record::asMap(box.get(key), "category"), key.toString()));
    return categories;
}
} // namespace

ReadResult<std::vector<Category>> CategoryDB::getAllCategories() { return readOrError(allCategories); }

ReadResult<std::vector<Category>> CategoryDB::getActiveCategories() {
    return readWhere(allCategories, [](const Category &c) { return c.isActive; });
}

QFuture<void> CategoryDB::saveCategory(const Category &category) {
    return DB::categories().put(category.id, category.toMap());
}

QFuture<void> CategoryDB::deleteCategory(const QString &id) {
    // A supermarket's catalogue takes long to decode: the products of the category are found on a
    // worker from a copy of the box, then read again here before each is saved, so an edit made
    // meanwhile is kept. A damaged product fails the delete before anything is written.
    const QFuture<std::vector<QString>> members =
        thenOnWorker(*QThreadPool::globalInstance(), attempt([] { return kevra::readyFuture(DB::products().detachedValues()); }),
                     [id](const std::shared_ptr<const kevra::DetachedValues> &taken) {
                         std::vector<QString> ids;
                         for (const Product &p : ProductDB::readAll(*taken))
                             if (p.category == id) ids.push_back(p.id);
                         return ids;
                     });
    kevra::Completion<void> done;
    kevra::whenFinished(members, QCoreApplication::instance(), [done, id](QFuture<std::vector<QString>> found) {
        done.follow(guardedWrite([&] {
            std::vector<WriteStep> steps;
            for (const QString &productId : found.result()) {
                steps.push_back([productId, id] {
                    const std::optional<Product> p = ProductDB::getProduct(productId);
                    if (!p || p->category != id) return kevra::readyFuture();
                    return ProductDB::saveProduct(p->copyWith([](Product &q) { q.category = QString(); }));
                });
            }
            steps.push_back([id] { return DB::categories().deleteKey(id); });
            return runInSequence(std::move(steps));
        }));
    });
    return done.future();
}

} // namespace tillora
