/*
 * Keeps the product forms' unit list in a static built on the first call.
 */
#include "constants/measure_units.h"

namespace tillora {

const std::vector<MeasureUnit> &measureUnits() {
    // The symbols are what products and cart lines store, so renaming one leaves stored values
    // holding a symbol this list no longer offers.
    static const std::vector<MeasureUnit> units = {
        {QStringLiteral("Gram"), QStringLiteral("g")},          {QStringLiteral("Kilogram"), QStringLiteral("kg")},
        {QStringLiteral("Milliliter"), QStringLiteral("ml")},   {QStringLiteral("Liter"), QStringLiteral("l")},
        {QStringLiteral("Piece"), QStringLiteral("pc")},        {QStringLiteral("Pack"), QStringLiteral("pack")},
        {QStringLiteral("Bottle"), QStringLiteral("bottle")},
    };
    return units;
}

} // namespace tillora
