#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "models/record.h"

namespace tillora {

// Catalogue times are stored as whole milliseconds since the epoch and read back as local time.
namespace epoch_ms {
int64_t fromTime(const QDateTime &time);
// The time under key; fallback when absent or null. A non-integer, or a count outside the range of
// storable times, fails.
QDateTime timeOr(const Map &map, const char *key, const QDateTime &fallback);
// A copy of a stored free-form map; every key must be a text.
Map textKeyedMap(const Map &map, const char *key);
} // namespace epoch_ms

struct Product : CopyWith<Product> {
    QString id;
    QString name;
    QString barcode; // "" when none
    double price = 0.0;
    double costPrice = 0.0;
    std::optional<QString> category; // a category id; "" once that category was deleted
    QString brand;
    double weight = 0.0;
    QString weightUnit = QStringLiteral("kg");
    int64_t stock = 0;
    int64_t minStockAlert = 5;
    QString imageUrl;
    bool isActive = true;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<double> tax; // percent; none means the store rate applies
    bool isFavorite = false;
    int64_t usageCount = 0;
    Map additionalInfo;

    // A product made now with a new id; the other fields keep their defaults.
    static Product create(const QString &name, const QString &barcode, double price, double costPrice,
                          const std::optional<QString> &category, int64_t stock, const QString &imageUrl);

    // A stored map without an id gets a new one on every read.
    static Product fromMap(const Map &map);
    // A stored map without an id takes the box key it is stored under, so a re-save replaces it.
    static Product fromMap(const Map &map, const QString &fallbackId);
    Map toMap() const;

    // A changed copy whose updatedAt is now (unless the change sets it itself).
    template <typename F>
    Product copyWith(F &&change) const {
        return CopyWith<Product>::copyWith([&](Product &p) {
            p.updatedAt = nowForUpdate();
            std::forward<F>(change)(p);
        });
    }
    Product incrementUsage() const;

    friend bool operator==(const Product &a, const Product &b);

private:
    static QDateTime nowForUpdate();
    static Product read(const Map &map, const std::optional<QString> &fallbackId);
    auto tie() const {
        return std::tie(id, name, barcode, price, costPrice, category, brand, weight, weightUnit, stock, minStockAlert,
                        imageUrl, isActive, createdAt, updatedAt, tax, isFavorite, usageCount, additionalInfo);
    }
};

inline bool operator==(const Product &a, const Product &b) { return a.tie() == b.tie(); }

} // namespace tillora
