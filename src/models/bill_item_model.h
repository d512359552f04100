#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "models/record.h"

namespace tillora {

// Kitchen-order options of a line: option label -> price per unit (untaxed), in the order they were
// chosen; labels are unique.
using KotOptions = std::vector<std::pair<QString, double>>;

// A new line token: "[#", five lower-case hexadecimal digits, "]", such as "[#0a3f1]". It only tells the
// lines of one cart apart (it is no ULID): 1,048,576 tokens in a row are all different.
QString newLineToken();

// A string-keyed copy of a stored record map: fails (RecordError) when the value is not a map or when
// one of its keys is not a text. `what` names the record in the error.
Map stringKeyedMap(const Value &stored, const char *what);

// One line of a bill, of a cart or of a table order.
struct BillItemModel {
    QString id;        // line token
    QString name;      // product name at the time of sale
    QString productId; // id of the product
    QString barcode;   // "" when none
    double price = 0.0;    // net unit price (before tax)
    double unitTax = 0.0;  // tax amount per unit
    double quantity = 1.0;
    QString unit = QStringLiteral("pc");
    double discount = 0.0; // line discount, an amount
    KotOptions kotOptions;

    // The named arguments of fromProduct, all required, in the stored order:
    //   BillItemModel::fromProduct({.barcode = "", .name = "Tea", .productId = id, .unit = "pc",
    //                               .price = 2.0, .quantity = 1.0, .unitTax = 0.1});
    struct FromProduct {
        QString barcode;
        QString name;
        QString productId;
        QString unit;
        double price;
        double quantity;
        double unitTax;
    };
    // A new line with a fresh line token, discount 0 and no KOT options.
    static BillItemModel fromProduct(const FromProduct &args);

    // The stored line map; throws RecordError for a map of the wrong shape.
    static BillItemModel fromMap(const Map &map);
    Map toMap() const;

    // The fields copyWith may change; id, name, productId, barcode, unit and discount are always kept.
    struct Changes {
        std::optional<KotOptions> kotOptions = std::nullopt;
        std::optional<double> price = std::nullopt;
        std::optional<double> quantity = std::nullopt;
        std::optional<double> unitTax = std::nullopt;
    };
    //   line.copyWith({.quantity = 3.0})
    BillItemModel copyWith(const Changes &changes) const;

    // Derived totals, in doubles, computed on every call.
    double kotOptionsTotal() const;    // sum of the option prices
    double subtotal() const;           // (price + kotOptionsTotal) x quantity
    double totalAfterDiscount() const; // (price + kotOptionsTotal) x quantity - discount

    friend bool operator==(const BillItemModel &, const BillItemModel &) = default;
};

} // namespace tillora
