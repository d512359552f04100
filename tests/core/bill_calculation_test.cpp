/*
 * Tests calculateBill, which takes a cart, a product and a CartChange and returns a new cart: it
 * adds a line priced from the catalogue, changes an existing line's quantity in place, or removes
 * the line. The store-wide tax settings live under the branchTaxRate and branchTaxMethod keys of
 * DB::main(). They are written, and each write is waited on, before a call, because the price
 * split reads them at call time. The cases check the net and tax split and its rounding, and which
 * line fields survive a change. They also check that a removal reads no settings, and that a price
 * or rate out of range keeps the product out with a std::out_of_range message.
 */
#include <cmath>
#include <optional>
#include <stdexcept>

#include "calculations/bill_calculation.h"
#include "configs/main_db.h"
#include "core_test_support.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Builds a catalogue product whose name and barcode come from the id, so "p1" gives "Item p1" and
// "BC-p1". The tests compare lines against these derived texts. Leaving tax as nullopt means the
// product has no rate of its own and the store rate applies.
Product product(const QString &id, double price, std::optional<double> tax = std::nullopt) {
    Product p;
    p.id = id;
    p.name = QStringLiteral("Item ") + id;
    p.barcode = QStringLiteral("BC-") + id;
    p.price = price;
    p.weightUnit = QStringLiteral("pc");
    p.tax = tax;
    return p;
}

class BillCalculationTest : public CoreTest {
protected:
    // Both puts are waited on so that the next calculateBill call reads the new rate and method.
    void setTax(const Value &rate, const Value &method) {
        wait(DB::main().put("branchTaxRate", rate));
        wait(DB::main().put("branchTaxMethod", method));
    }
};

} // namespace

TEST_F(BillCalculationTest, NewLineIsPricedFromCatalogueRateAndMethod) {
    struct Case {
        const char *name;
        double price;
        std::optional<double> productRate;
        Value storeRate; // null: absent (5)
        Value method;    // null: absent ("inclusive")
        double net;
        double tax;
    };
    // Worked numbers: inclusive 5% on 10.0 gives a net of 10 / 1.05 = 9.5238…, rounded to 9.52,
    // and a tax of 0.48, so the two parts still add up to 10. Inclusive 15% on 100 gives 86.956… →
    // 86.96 and a tax of 13.04. Exclusive 12.5% on 1.0 gives exactly 0.125, a tie that rounds up
    // to 0.13.
    const Case cases[] = {
        {"inclusive default rate", 10.0, std::nullopt, Value(), Value(), 9.52, 0.48},
        {"exclusive", 10.0, std::nullopt, Value(5.0), Value("exclusive"), 10.0, 0.5},
        {"inclusive 15", 100.0, std::nullopt, Value(int64_t(15)), Value("inclusive"), 86.96, 13.04},
        {"exact tie goes away from zero", 1.0, std::nullopt, Value(12.5), Value("exclusive"), 1.0, 0.13},
        {"product rate 0 beats the store rate", 12.0, 0.0, Value(5.0), Value("exclusive"), 12.0, 0.0},
        {"product rate 0 inclusive", 12.0, 0.0, Value(5.0), Value("inclusive"), 12.0, 0.0},
        {"product rate beats the store rate", 10.0, 12.5, Value(5.0), Value("exclusive"), 10.0, 1.25},
        {"other letter case counts as inclusive", 10.0, std::nullopt, Value(5.0), Value("Exclusive"), 9.52, 0.48},
        {"empty method counts as inclusive", 10.0, std::nullopt, Value(5.0), Value(""), 9.52, 0.48},
        {"store rate as numeric text", 100.0, std::nullopt, Value("15"), Value("exclusive"), 100.0, 15.0},
        {"negative store rate gives no tax", 10.0, std::nullopt, Value(-5.0), Value("exclusive"), 10.0, 0.0},
        {"negative product rate gives no tax", 10.0, -5.0, Value(5.0), Value("inclusive"), 10.0, 0.0},
        // 2.675 is stored just below 2.675: rounding works on the double's exact value.
        {"net rounds the double, not the text", 2.675, 0.0, Value(), Value(), 2.67, 0.0},
        // 0.1 enters as exactly one tenth: 0.1 x 5 / 100 = 0.005 exactly, a tie, so 0.01.
        {"price read from its shortest text", 0.1, 5.0, Value(), Value("exclusive"), 0.1, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null entry deletes the key, so the default applies instead of a value left over from
        // the previous case.
        if (c.storeRate.isNull())
            wait(DB::main().deleteKey("branchTaxRate"));
        else
            wait(DB::main().put("branchTaxRate", c.storeRate));
        if (c.method.isNull())
            wait(DB::main().deleteKey("branchTaxMethod"));
        else
            wait(DB::main().put("branchTaxMethod", c.method));

        const Product p = product("p1", c.price, c.productRate);
        // An increment on an empty cart adds the product as a new line with quantity 1.
        const auto cart = calculateBill({}, p, CartChange{.isIncrement = true});
        ASSERT_EQ(cart.size(), 1u);
        // The doubles are compared exactly: the split must already be rounded to two places, so
        // each part equals its literal.
        EXPECT_EQ(cart[0].price, c.net);
        EXPECT_EQ(cart[0].unitTax, c.tax);
        EXPECT_EQ(cart[0].quantity, 1.0);
    }
}

TEST_F(BillCalculationTest, NewLineCarriesTheProductAndAFreshToken) {
    Product p = product("p1", 4.0);
    p.weightUnit = "kg";
    // An empty CartChange on an empty cart still adds a line with quantity 1. This gives a first
    // line that must come through the second call unchanged.
    const std::vector<BillItemModel> before = calculateBill({}, product("p0", 1.0), CartChange{});
    // A quantity without the increment flag sets the new line's quantity directly, here to 1.5 kg.
    const auto cart = calculateBill(before, p, CartChange{.quantity = 1.5});
    ASSERT_EQ(cart.size(), 2u);
    EXPECT_EQ(cart[0], before[0]);
    const BillItemModel &line = cart[1];
    EXPECT_EQ(line.productId, "p1");
    EXPECT_EQ(line.name, "Item p1");
    EXPECT_EQ(line.barcode, "BC-p1");
    EXPECT_EQ(line.unit, "kg");
    EXPECT_EQ(line.quantity, 1.5);
    EXPECT_EQ(line.discount, 0.0);
    EXPECT_TRUE(line.kotOptions.empty());
    // Each new line gets its own non-empty token, different from the earlier line's token.
    EXPECT_FALSE(line.id.isEmpty());
    EXPECT_NE(line.id, before[0].id);
}

TEST_F(BillCalculationTest, ExistingLineChangesInPlace) {
    setTax(Value(5.0), Value("exclusive"));
    std::vector<BillItemModel> cart = calculateBill({}, product("a", 10.0), CartChange{});
    cart = calculateBill(cart, product("b", 2.0), CartChange{});
    cart = calculateBill(cart, product("c", 3.0), CartChange{});
    // A hand-edited line with options: only quantity, price and tax may change.
    cart[1] = cart[1].copyWith({.kotOptions = KotOptions{{"Gift wrap", 1.0}}, .price = 99.0, .unitTax = 0.0});
    // The discount is set directly on the line, so the test can check that a quantity change keeps
    // it.
    cart[1].discount = 0.5;
    const BillItemModel edited = cart[1];

    // This product has the same id as the middle line but a new name, barcode and unit. The line
    // must keep its own texts and take only the catalogue price and tax.
    Product b = product("b", 4.0);
    b.name = "Renamed";
    b.barcode = "NEW";
    b.weightUnit = "kg";
    struct Case {
        const char *name;
        CartChange change;
        double quantity;
    };
    // The increment flag overrides any quantity given with it. With neither argument, the quantity
    // goes back to 1.
    const Case cases[] = {
        {"increment adds one", {.isIncrement = true}, 2.0},
        {"increment ignores the quantity", {.isIncrement = true, .quantity = 7.0}, 2.0},
        {"a quantity is set", {.quantity = 2.5}, 2.5},
        {"neither argument resets to one", {}, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto after = calculateBill(cart, b, c.change);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], cart[0]);
        EXPECT_EQ(after[2], cart[2]);
        const BillItemModel &line = after[1];
        EXPECT_EQ(line.quantity, c.quantity);
        EXPECT_EQ(line.price, 4.0); // catalogue price back after the hand edit
        // Exclusive 5% on the catalogue price of 4.0 gives a tax of 0.2, replacing the hand-set
        // 0.0.
        EXPECT_EQ(line.unitTax, 0.2);
        EXPECT_EQ(line.id, edited.id);
        EXPECT_EQ(line.name, edited.name);
        EXPECT_EQ(line.barcode, edited.barcode);
        EXPECT_EQ(line.unit, edited.unit);
        EXPECT_EQ(line.discount, 0.5);
        EXPECT_EQ(line.kotOptions, edited.kotOptions);
    }
    EXPECT_EQ(cart[1], edited); // the list handed in is never changed
}

// The second call finds the existing "w" line and adds one to its 1.5, giving exactly 2.5.
TEST_F(BillCalculationTest, IncrementAddsExactlyOneToAWeight) {
    std::vector<BillItemModel> cart = calculateBill({}, product("w", 8.0), CartChange{.quantity = 1.5});
    cart = calculateBill(cart, product("w", 8.0), CartChange{.isIncrement = true});
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].quantity, 2.5);
}

TEST_F(BillCalculationTest, ZeroOrLessRemovesWithoutReadingSettings) {
    std::vector<BillItemModel> cart = calculateBill({}, product("a", 1.0), CartChange{});
    cart = calculateBill(cart, product("b", 2.0), CartChange{});
    // A broken store rate fails every read of it: removal must not read it.
    wait(DB::main().put("branchTaxRate", Value(true)));
    // This proves the broken setting really throws, so the removals below that do not throw show
    // the rate is never read.
    ASSERT_THROW(TaxConfigs::defaultTaxRate(), RecordError);

    // A quantity of zero or less removes the product's line, even when the increment flag is also
    // set.
    const CartChange removals[] = {{.quantity = 0.0}, {.quantity = -1.0}, {.isIncrement = true, .quantity = 0.0}};
    for (const CartChange &change : removals) {
        const auto after = calculateBill(cart, product("a", 1.0), change);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0], cart[1]);
    }
    // Removing a product that has no line returns a cart equal to the one passed in.
    EXPECT_EQ(calculateBill(cart, product("zzz", 1.0), CartChange{.quantity = 0.0}), cart);
    // A product with its own rate does not read the store rate either.
    EXPECT_NO_THROW(calculateBill(cart, product("c", 1.0, 5.0), CartChange{}));
    // A product without its own rate falls back to the broken store rate and throws.
    EXPECT_THROW(calculateBill(cart, product("d", 1.0), CartChange{}), RecordError);
}

TEST_F(BillCalculationTest, EarlierLinesKeepTheirSplitUntilTouched) {
    setTax(Value(5.0), Value("exclusive"));
    std::vector<BillItemModel> cart = calculateBill({}, product("a", 10.0), CartChange{});
    cart = calculateBill(cart, product("b", 10.0), CartChange{});
    // The rate changes only after both lines exist. The increment reprices only "b" (10% of 10 =
    // 1.0), while "a" keeps the 0.5 it got at 5%.
    setTax(Value(10.0), Value("exclusive"));
    cart = calculateBill(cart, product("b", 10.0), CartChange{.isIncrement = true});
    EXPECT_EQ(cart[0].unitTax, 0.5);
    EXPECT_EQ(cart[1].unitTax, 1.0);
}

TEST_F(BillCalculationTest, ShortFormMapsToTheNamedArguments) {
    // Without a change argument the call acts as an increment: the first call adds quantity 1 and
    // the second raises it to 2.
    std::vector<BillItemModel> cart = calculateBill({}, product("a", 1.0));
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].quantity, 1.0);
    cart = calculateBill(cart, product("a", 1.0));
    EXPECT_EQ(cart[0].quantity, 2.0);
    // The positional form takes the increment flag and then the quantity. false with 4.5 sets the
    // quantity; false with 0.0 removes the only line.
    cart = calculateBill(cart, product("a", 1.0), false, 4.5);
    EXPECT_EQ(cart[0].quantity, 4.5);
    EXPECT_TRUE(calculateBill(cart, product("a", 1.0), false, 0.0).empty());
}

// A price or rate stored before numbers were checked (inf, NaN, past the money range) keeps its
// product out of the cart with a message naming it: it never enters as 0.
TEST_F(BillCalculationTest, AStoredPriceOrRateThatIsNoNumberInRangeKeepsTheProductOut) {
    setTax(Value(5.0), Value("inclusive"));
    const struct {
        const char *name;
        double price;
        std::optional<double> rate;
        const char *message; // empty: the product enters the cart
    } cases[] = {
        {"infinite price", INFINITY, std::nullopt, "The price of Item p is out of range"},
        {"negative infinite price", -INFINITY, std::nullopt, "The price of Item p is out of range"},
        {"NaN price", std::nan(""), std::nullopt, "The price of Item p is out of range"},
        {"price past the money range", 1e12, std::nullopt, "The price of Item p is out of range"},
        {"NaN rate", 10.0, std::nan(""), "The tax rate of Item p is out of range"},
        {"infinite rate", 10.0, INFINITY, "The tax rate of Item p is out of range"},
        {"the limit itself", 999999999.99, 0.0, ""},
    };
    // The cart holds one unrelated line, so a successful add shows up as the last line and a
    // removal leaves a size of 1.
    const std::vector<BillItemModel> cart{BillItemModel::fromProduct(
        {.barcode = "", .name = "Other", .productId = "other", .unit = "pc", .price = 1, .quantity = 1, .unitTax = 0})};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Product p = product("p", c.price, c.rate);
        // The check runs through both the increment path and the set-quantity path.
        for (const CartChange change : {CartChange{.isIncrement = true}, CartChange{.quantity = 2}}) {
            if (*c.message == '\0') {
                // The limit case uses a product rate of 0, so the net price equals the catalogue
                // price unchanged.
                EXPECT_EQ(calculateBill(cart, p, change).back().price, c.price);
                continue;
            }
            try {
                (void)calculateBill(cart, p, change);
                ADD_FAILURE() << "entered the cart";
            } catch (const std::out_of_range &e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // Taking the product out needs no price.
        EXPECT_EQ(calculateBill(cart, p, CartChange{.quantity = 0}).size(), 1u);
    }
    // splitCatalogPrice, called directly with a price, a rate and a method text, rejects a NaN
    // price or an infinite rate with the same exception type.
    EXPECT_THROW(splitCatalogPrice(std::nan(""), 5, "inclusive"), std::out_of_range);
    EXPECT_THROW(splitCatalogPrice(10, INFINITY, "exclusive"), std::out_of_range);
}
