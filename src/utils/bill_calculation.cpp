// Placeholder body so callers link while cart pricing is being written.
#include "utils/bill_calculation.h"

namespace tillora {
std::vector<BillItemModel> calculateBill(const std::vector<BillItemModel> &items, const Product &, bool, double) {
    return items;
}
}
