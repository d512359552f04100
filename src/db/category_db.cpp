#include "db/category_db.h"

#include "db/dbs.h"
#include "db/product_db.h"
#include "db/write_sequence.h"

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
    return guardedWrite([&] {
        std::vector<WriteStep> steps;
        for (const Product &p : ProductDB::getAllProducts().valueOrThrow()) {
            if (p.category != id) continue;
            steps.push_back([p] { return ProductDB::saveProduct(p.copyWith([](Product &q) { q.category = QString(); })); });
        }
        steps.push_back([id] { return DB::categories().deleteKey(id); });
        return runInSequence(std::move(steps));
    });
}

} // namespace tillora
