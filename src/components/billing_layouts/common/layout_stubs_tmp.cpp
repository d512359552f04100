// Placeholder layouts so the counter links while its layouts are being written.
#include "components/billing_layouts/common/billing_layout.h"

namespace tillora {
namespace {
class BlankLayout : public BillingLayout {
public:
    using BillingLayout::BillingLayout;
    void setCart(const CartState &) override {}
};
}
BillingLayout *createDefaultLayout(CartActions actions, QWidget *parent) { return new BlankLayout(std::move(actions), parent); }
BillingLayout *createCafeteriaLayout(CartActions actions, QWidget *parent) { return new BlankLayout(std::move(actions), parent); }
}
