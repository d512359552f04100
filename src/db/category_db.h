#pragma once

#include <vector>

#include <QFuture>
#include <QString>

#include "models/category.h"
#include "utils/read_result.h"

namespace tillora {

// Categories in DB::categories(), keyed by id. One unreadable category fails every list, returned as
// the list's read failure; a write that reads first reports that failure through its future.
class CategoryDB {
public:
    CategoryDB() = delete;

    // In key order.
    static ReadResult<std::vector<Category>> getAllCategories();
    static ReadResult<std::vector<Category>> getActiveCategories();
    // Adds or replaces; completes when written.
    static QFuture<void> saveCategory(const Category &category);
    // Clears the category of its products one write at a time, then deletes it. A failed product write
    // stops the run and leaves the category stored.
    static QFuture<void> deleteCategory(const QString &id);
};

} // namespace tillora
