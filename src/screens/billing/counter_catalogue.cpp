/*
 * Loads all products once, on first use, and keeps them with a barcode-to-id index. From these it
 * serves the product list, a most-used ordering and barcode lookups that are rechecked against the
 * store. A widget finds its instance by walking up its parent chain to the first object with a
 * CounterCatalogue as a direct child.
 */
#include "screens/billing/counter_catalogue.h"

#include <algorithm>
#include <exception>

#include <QDebug>
#include <QWidget>

#include "db/product_db.h"

namespace tillora {

CounterCatalogue::CounterCatalogue(QObject *parent) : QObject(parent) {}

CounterCatalogue *CounterCatalogue::of(const QWidget *widget) {
    // Starts at the widget itself, so the nearest ancestor holding a catalogue wins.
    for (const QObject *o = widget; o; o = o->parent())
        if (auto *c = o->findChild<CounterCatalogue *>(QString(), Qt::FindDirectChildrenOnly)) return c;
    return nullptr;
}

void CounterCatalogue::load() {
    if (loaded_) return;
    // Set before reading, so a failed read is not retried and the catalogue stays empty.
    loaded_ = true;
    try {
        products_ = ProductDB::getAllProducts();
    } catch (const std::exception &e) {
        qDebug() << "Products unreadable:" << e.what();
    }
    idByBarcode_.reserve(qsizetype(products_.size()));
    for (const Product &p : products_)
        if (!idByBarcode_.contains(p.barcode)) idByBarcode_.insert(p.barcode, p.id);
}

const std::vector<Product> &CounterCatalogue::products() {
    load();
    return products_;
}

std::vector<Product> CounterCatalogue::mostUsed(int count) {
    std::vector<Product> sorted = products();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Product &a, const Product &b) { return a.usageCount > b.usageCount; });
    // A zero or negative count gives an empty list.
    if (sorted.size() > size_t(std::max(count, 0))) sorted.resize(size_t(std::max(count, 0)));
    return sorted;
}

std::optional<Product> CounterCatalogue::findByBarcode(const QString &code) {
    load();
    const auto it = idByBarcode_.constFind(code);
    if (it != idByBarcode_.constEnd()) {
        std::optional<Product> product = ProductDB::getProduct(*it);
        // A stale index entry falls through to the store lookup below.
        if (product && product->barcode == code) return product;
    }
    // Not in the index, or changed since it was read: the store answers.
    return ProductDB::findByBarcode(code);
}

} // namespace tillora
