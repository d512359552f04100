/*
 * Makes catalogue products and converts them to and from stored maps. Both fromMap overloads go
 * through read(), which fills each absent field with a default and takes times from epoch
 * milliseconds via the epoch_ms helpers. toMap writes the same nineteen keys in a fixed order.
 * Product::copyWith stamps updatedAt through nowForUpdate before the change runs, so
 * incrementUsage moves updatedAt as well.
 */
#include "models/product.h"

#include "utils/clock.h"
#include "utils/ulid.h"

namespace tillora {

namespace epoch_ms {

namespace {
// The widest span of times the stored form allows: 100,000,000 days either side of the epoch.
constexpr int64_t kMaxMillis = 8'640'000'000'000'000LL;
} // namespace

int64_t fromTime(const QDateTime &time) { return time.toMSecsSinceEpoch(); }

QDateTime timeOr(const Map &map, const char *key, const QDateTime &fallback) {
    const std::optional<int64_t> ms = record::optInt(map, key);
    if (!ms) return fallback;
    // A count just past either bound, such as 8,640,000,000,000,001, throws RecordError instead of
    // being turned into a QDateTime.
    if (*ms < -kMaxMillis || *ms > kMaxMillis)
        throw RecordError(QStringLiteral("Field \"%1\": %2 ms is outside the range of times")
                              .arg(QLatin1String(key))
                              .arg(*ms));
    return QDateTime::fromMSecsSinceEpoch(*ms);
}

Map textKeyedMap(const Map &map, const char *key) {
    const Value stored = record::field(map, key);
    // A null or absent field yields an empty map; any other non-map value, or a map with a
    // non-text key, throws.
    return stored.isNull() ? Map() : record::asTextKeyedMap(stored, key);
}

} // namespace epoch_ms

Product Product::create(const QString &name, const QString &barcode, double price, double costPrice,
                        const std::optional<QString> &category, int64_t stock, const QString &imageUrl) {
    Product p;
    p.id = newUlid();
    p.name = name;
    p.barcode = barcode;
    p.price = price;
    p.costPrice = costPrice;
    p.category = category;
    p.stock = stock;
    p.imageUrl = imageUrl;
    p.createdAt = Clock::now();
    // Both times come from one clock reading, so a new product starts with createdAt equal to
    // updatedAt.
    p.updatedAt = p.createdAt;
    return p;
}

Product Product::fromMap(const Map &map) { return read(map, std::nullopt); }

Product Product::fromMap(const Map &map, const QString &fallbackId) { return read(map, fallbackId); }

Product Product::read(const Map &map, const std::optional<QString> &fallbackId) {
    Product p;
    // A stored id wins, then the fallback; only with neither does the product get a new id from
    // newUlid.
    p.id = record::optString(map, "id").value_or(fallbackId ? *fallbackId : newUlid());
    p.name = record::stringOr(map, "name", QString());
    p.barcode = record::stringOr(map, "barcode", QString());
    p.price = record::numOr(map, "price", 0.0);
    p.costPrice = record::numOr(map, "costPrice", 0.0);
    // The General default applies only when category is absent or null; a stored empty string
    // stays empty.
    p.category = record::stringOr(map, "category", QStringLiteral("General"));
    p.brand = record::stringOr(map, "brand", QString());
    p.weight = record::numOr(map, "weight", 0.0);
    p.weightUnit = record::stringOr(map, "weightUnit", QStringLiteral("kg"));
    // The integer fields go through asInt, which checks isInt; a value of another kind throws
    // instead of being converted.
    p.stock = record::intOr(map, "stock", 0);
    p.minStockAlert = record::intOr(map, "minStockAlert", 5);
    p.imageUrl = record::stringOr(map, "imageUrl", QString());
    p.isActive = record::boolOr(map, "isActive", true);
    p.createdAt = epoch_ms::timeOr(map, "createdAt", QDateTime());
    p.updatedAt = epoch_ms::timeOr(map, "updatedAt", QDateTime());
    // The clock is asked only for a record without its times: asking costs a time-zone lookup,
    // which threads decoding a whole catalogue would take turns at.
    if (p.createdAt.isNull() || p.updatedAt.isNull()) {
        const QDateTime now = Clock::now();
        if (p.createdAt.isNull()) p.createdAt = now;
        if (p.updatedAt.isNull()) p.updatedAt = now;
    }
    // Unlike price, tax is read with optDouble, which checks isDouble rather than isNumber.
    p.tax = record::optDouble(map, "tax");
    p.isFavorite = record::boolOr(map, "isFavorite", false);
    p.usageCount = record::intOr(map, "usageCount", 0);
    p.additionalInfo = epoch_ms::textKeyedMap(map, "additionalInfo");
    return p;
}

Map Product::toMap() const {
    // category and tax are written as null when absent. A product with no category therefore reads
    // back with General.
    return record::MapBuilder(19)("id", id)("name", name)("barcode", barcode)("price", price)("costPrice", costPrice)
        .nullable("category", category)("brand", brand)("weight", weight)("weightUnit", weightUnit)("stock", stock)(
            "minStockAlert", minStockAlert)("imageUrl", imageUrl)("isActive", isActive)(
            "createdAt", epoch_ms::fromTime(createdAt))("updatedAt", epoch_ms::fromTime(updatedAt))
        .nullable("tax", tax)("isFavorite", isFavorite)("usageCount", usageCount)("additionalInfo", additionalInfo);
}

QDateTime Product::nowForUpdate() { return Clock::now(); }

Product Product::incrementUsage() const {
    // Goes through Product::copyWith, so the copy also gets updatedAt set to now besides the
    // higher usageCount.
    return copyWith([](Product &p) { ++p.usageCount; });
}

} // namespace tillora
