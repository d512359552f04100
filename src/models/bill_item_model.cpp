/*
 * Builds, reads, writes and totals the lines of a bill. fromProduct starts a line with a token
 * from newLineToken. fromMap and toMap convert the line to and from the stored map. copyWith
 * replaces only the fields a Changes sets, and the totals are worked out from the fields on every
 * call.
 */
#include "models/bill_item_model.h"

#include <atomic>

#include <QRandomGenerator>

namespace tillora {

namespace {

// Keeps 2^20 values, 0 to 1,048,575.
constexpr uint32_t kTokenMask = 0xFFFFF; // five hexadecimal digits

} // namespace

QString newLineToken() {
    // A random start and an odd step: n -> start + n * step is a bijection modulo 2^20, so consecutive
    // tokens repeat only after 2^20 of them.
    static const uint32_t start = QRandomGenerator::system()->generate() & kTokenMask;
    static std::atomic<uint32_t> counter{0};
    constexpr uint32_t step = 0x9E3B5; // odd
    // Relaxed ordering is enough because only the atomic increment itself must be exclusive, so
    // concurrent callers still get distinct n. n * step may wrap at 2^32, but 2^32 is a multiple
    // of 2^20, so the masked result is the same.
    const uint32_t n = counter.fetch_add(1, std::memory_order_relaxed);
    const uint32_t hash = (start + n * step) & kTokenMask;
    // Pads to five lower-case hex digits, so a hash of 3 gives "[#00003]".
    return QStringLiteral("[#%1]").arg(hash, 5, 16, QLatin1Char('0'));
}

Map stringKeyedMap(const Value &stored, const char *what) { return record::asTextKeyedMap(stored, what); }

BillItemModel BillItemModel::fromProduct(const FromProduct &args) {
    BillItemModel line;
    line.id = newLineToken();
    line.name = args.name;
    line.productId = args.productId;
    line.barcode = args.barcode;
    line.price = args.price;
    line.unitTax = args.unitTax;
    line.quantity = args.quantity;
    line.unit = args.unit;
    line.discount = 0.0;
    return line;
}

BillItemModel BillItemModel::fromMap(const Map &map) {
    using namespace record;
    BillItemModel line;
    line.id = reqString(map, "id");
    line.name = reqString(map, "name");
    line.productId = reqString(map, "productId");
    line.barcode = stringOr(map, "barcode", QString());
    line.price = reqNum(map, "price");
    // "unitTax" when present and not none, else the legacy key "tax".
    if (has(map, "unitTax"))
        line.unitTax = asNum(field(map, "unitTax"), "unitTax");
    else
        line.unitTax = numOr(map, "tax", 0.0);
    line.quantity = numOr(map, "quantity", 1.0);
    line.unit = stringOr(map, "unit", QStringLiteral("pc"));
    line.discount = numOr(map, "discount", 0.0);
    if (const auto options = optMap(map, "kotOptions")) {
        for (const auto &[label, price] : *options) {
            // An option key that is not a text throws RecordError naming the type found, so no
            // line is returned.
            if (!label.isString())
                throw RecordError(QStringLiteral("Field \"kotOptions\": expected String keys, found %1")
                                      .arg(label.typeName()));
            line.kotOptions.emplace_back(label.toString(), asDouble(price, "kotOptions"));
        }
    }
    return line;
}

Map BillItemModel::toMap() const {
    Map options;
    for (const auto &[label, optionPrice] : kotOptions) options.insert(Value(label), Value(optionPrice));
    return record::MapBuilder()("id", id)("name", name)("productId", productId)("barcode", barcode)(
        "price", price)("unitTax", unitTax)("quantity", quantity)("unit", unit)("discount", discount)(
        "kotOptions", Value(options));
}

BillItemModel BillItemModel::copyWith(const Changes &changes) const {
    BillItemModel copy = *this;
    // Only the fields a Changes sets are replaced, so the copy keeps the id of the line it came
    // from.
    if (changes.kotOptions) copy.kotOptions = *changes.kotOptions;
    if (changes.price) copy.price = *changes.price;
    if (changes.quantity) copy.quantity = *changes.quantity;
    if (changes.unitTax) copy.unitTax = *changes.unitTax;
    return copy;
}

double BillItemModel::kotOptionsTotal() const {
    double total = 0.0;
    for (const auto &option : kotOptions) total += option.second;
    return total;
}

double BillItemModel::subtotal() const { return (price + kotOptionsTotal()) * quantity; }

// For price 2.0, one option at 0.5, quantity 3 and discount 1.0: (2.0 + 0.5) x 3 - 1.0 = 6.5. The
// discount is taken once per line, not once per unit.
double BillItemModel::totalAfterDiscount() const { return (price + kotOptionsTotal()) * quantity - discount; }

} // namespace tillora
