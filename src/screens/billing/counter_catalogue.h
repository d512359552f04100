#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QObject>
#include <QString>

#include "models/product.h"

namespace tillora {

// The catalogue as the counter read it when it was shown: one read serves the product panel and
// the barcode index, because decoding a large catalogue is what costs. Scans are answered from the
// store (the indexed product read again by id), so a stale index costs a lookup, never a wrong line.
class CounterCatalogue : public QObject {
    Q_OBJECT
public:
    explicit CounterCatalogue(QObject *parent = nullptr);

    // The catalogue a widget's counter holds (found on its ancestors), or null.
    static CounterCatalogue *of(const QWidget *widget);

    // Reads the catalogue, unless it was read already.
    void load();
    const std::vector<Product> &products();
    // The count highest usage counts, ties in store order.
    std::vector<Product> mostUsed(int count);
    // The first stored product whose barcode is exactly code.
    std::optional<Product> findByBarcode(const QString &code);

private:
    bool loaded_ = false;
    std::vector<Product> products_;
    QHash<QString, QString> idByBarcode_;
};

} // namespace tillora
