// Grabs the default counter layout with a cart of five lines to PNG for looking at it; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='DefaultLayoutGallery*'
#include <QApplication>
#include <QDir>
#include <QTest>

#include "components/billing_layouts/default/default_layout.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/product_db.h"
#include "screens/billing/billing.h"
#include "gallery_support.h"
#include "ui_test_support.h"

using namespace tillora;

// The fixture adds nothing to GalleryTest.
class DefaultLayoutGallery : public test::GalleryTest {
protected:
};

TEST_F(DefaultLayoutGallery, DISABLED_Grab) {
    // Delivery is switched on before the billing screen is built.
    wait(AddonsDB::setAddonActive(addon_ids::delivery, true));
    const struct {
        const char *name, *barcode, *unit;
        double price;
        int usage, stock;
        std::optional<double> tax;
    } catalogue[] = {{"Basmati Rice 5 kg", "6291041500213", "pc", 42.5, 30, 18, std::nullopt},
                     {"Fresh Whole Milk 1 L", "6281007035297", "pc", 6.75, 55, 40, std::nullopt},
                     {"Red Apples", "2000000000121", "kg", 9.0, 22, 120, 0.0},
                     {"Free-Range Eggs 30 pcs", "6297000850113", "pc", 24.0, 18, 12, std::nullopt},
                     {"Extra Virgin Olive Oil 750 ml", "8410660010051", "pc", 38.0, 12, 9, std::nullopt},
                     {"Whole Wheat Bread", "6291003000427", "pc", 5.5, 40, 25, std::nullopt},
                     {"Greek Yoghurt 500 g", "5201054017128", "pc", 11.25, 9, 14, std::nullopt}};
    // The products are kept so the later cart calls use the same ids that were saved.
    std::vector<Product> products;
    for (const auto &c : catalogue) {
        // The fourth argument is 0.7 of the price, for example 29.75 for the 42.5 rice.
        Product p = Product::create(c.name, c.barcode, c.price, c.price * 0.7, std::nullopt, c.stock, QString());
        p.weightUnit = c.unit;
        p.usageCount = c.usage;
        p.tax = c.tax;
        wait(ProductDB::saveProduct(p));
        products.push_back(p);
    }
    // The billing screen is built before any product is added, so the first capture shows an empty
    // cart.
    auto *billing = new Billing(std::nullopt, {});
    navigator->replaceAll(billing);
    shot("default_layout_empty");

    // Five different products go into the cart: milk is selected twice, and the apples' quantity
    // is set to 1.5.
    billing->onProductSelected(products[0]);
    billing->onProductSelected(products[1]);
    billing->onProductSelected(products[1]);
    billing->onProductSelected(products[2]);
    billing->onUpdateQuantity(products[2].id, 1.5);
    billing->onProductSelected(products[3]);
    billing->onProductSelected(products[4]);
    // The discount, customer and order type are set through the DefaultLayout itself, reached by
    // casting the billing screen's layout.
    auto *layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
    layout->setDiscount(5.0);
    layout->setCustomer(CustomerModel::create("Amira Haddad", "0501234567", {}, {}, {}, CustomerType::individual,
                                              CustomerStatus::active));
    layout->setOrderType(OrderType::takeaway);
    shot("default_layout_cart");
}
