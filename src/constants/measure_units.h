#pragma once

#include <vector>

#include <QString>

namespace tillora {

struct MeasureUnit {
    QString name;   // shown in the product forms
    QString symbol; // what a product's weightUnit and a cart line's unit hold
};

// The units the product forms offer, in the order they are offered.
const std::vector<MeasureUnit> &measureUnits();

} // namespace tillora
