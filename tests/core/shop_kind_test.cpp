/*
 * Checks how the stored licenseShopType text sets isEatery, isRetail and the labels
 * deliveryTypeToString gives. Only the exact lowercase "cafe" and "restaurant" count as eateries.
 * A missing key, "retail", "grocery" and "supermarket" count as retail. Any other text, including
 * "Cafe", is neither, yet still gets the retail labels. A non-text value throws RecordError.
 */
#include "configs/shop_kind.h"
#include "core_test_support.h"

using namespace tillora;
using namespace tillora::test;

using ShopKindTest = CoreTest;

TEST_F(ShopKindTest, KindsAndDeliveryLabels) {
    struct Case {
        Value shopType; // null: key absent
        bool eatery;
        bool retail;
        const char *pickup;
        const char *inShop;
    };
    const Case cases[] = {
        {Value(), false, true, "Pickup", "In-Store"},
        {Value("cafe"), true, false, "Take Away", "Dine In"},
        {Value("restaurant"), true, false, "Take Away", "Dine In"},
        {Value("retail"), false, true, "Pickup", "In-Store"},
        {Value("grocery"), false, true, "Pickup", "In-Store"},
        {Value("supermarket"), false, true, "Pickup", "In-Store"},
        {Value("Cafe"), false, false, "Pickup", "In-Store"},
        {Value("bakery"), false, false, "Pickup", "In-Store"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shopType.debugString().toStdString());
        // A null case deletes the key instead of storing a null, so the absent-key path is what
        // gets tested.
        if (c.shopType.isNull())
            wait(DB::main().deleteKey("licenseShopType"));
        else
            wait(DB::main().put("licenseShopType", c.shopType));
        EXPECT_EQ(isEatery(), c.eatery);
        EXPECT_EQ(isRetail(), c.retail);
        // The delivery label is the same for every shop kind.
        EXPECT_EQ(deliveryTypeToString(DeliveryType::delivery), "Delivery");
        EXPECT_EQ(deliveryTypeToString(DeliveryType::pickup), c.pickup);
        EXPECT_EQ(deliveryTypeToString(DeliveryType::inShop), c.inShop);
    }
}

TEST_F(ShopKindTest, WrongKindFails) {
    wait(DB::main().put("licenseShopType", Value(1)));
    EXPECT_THROW(isEatery(), RecordError);
    EXPECT_THROW(isRetail(), RecordError);
}
