#include <memory>
#include <vector>

#include "kevra/decoded_cache.h"
#include "kevra_test_support.h"

using namespace kevra;

namespace {

Value text(int i) { return Value(QStringLiteral("stored value number %1").arg(i)); }

TEST(DecodedCache, FindsTheVeryValueNeverAnEqualOne) {
    DecodedCache<int> cache;
    const Value stored = text(1);
    cache.insert(stored, 7);
    const Value copy = stored;
    ASSERT_NE(cache.find(copy), nullptr);
    EXPECT_EQ(*cache.find(copy), 7);

    const Value equal = text(1);
    ASSERT_EQ(equal, stored);
    EXPECT_EQ(cache.find(equal), nullptr);

    // Values without a payload have no identity to be found by.
    for (const Value &scalar : {Value(), Value(int64_t(5)), Value(2.5), Value(true)}) {
        cache.insert(scalar, 1);
        EXPECT_EQ(cache.find(scalar), nullptr);
    }
    EXPECT_EQ(cache.size(), 1u);

    EXPECT_TRUE(cache.erase(copy));
    EXPECT_FALSE(cache.erase(copy));
    EXPECT_TRUE(cache.empty());
}

TEST(DecodedCache, AKeptValueKeepsItsPlaceFromStrangers) {
    DecodedCache<int> cache;
    cache.insert(text(0), 1); // the cache holds the only copy
    // Were the payload freed, the next value of its size would likely take its address.
    for (int i = 1; i < 200; ++i) EXPECT_EQ(cache.find(text(i)), nullptr) << i;
}

TEST(DecodedCache, KeepOnlyAndEraseIfDropTheRest) {
    std::vector<Value> values;
    for (int i = 0; i < 4; ++i) values.push_back(text(i));
    DecodedCache<int> cache;
    for (int i = 0; i < 4; ++i) cache.insert(values[i], i);

    cache.eraseIf([](int decoded) { return decoded % 2 == 1; });
    EXPECT_NE(cache.find(values[0]), nullptr);
    EXPECT_EQ(cache.find(values[1]), nullptr);

    const std::vector<Value> now{values[2], values[3]};
    cache.keepOnly(now, std::vector<int>{20, 30});
    EXPECT_EQ(cache.find(values[0]), nullptr);
    EXPECT_EQ(*cache.find(values[2]), 20);
    EXPECT_EQ(*cache.find(values[3]), 30);
}

using DecodedCacheOfABox = test::StoreTest;

// The users rely on a box handing out the same value at every read until its key is written again.
TEST_F(DecodedCacheOfABox, ReadsOfAKeyFindItUntilItIsRewritten) {
    BoxPtr box = open("decoded");
    await(box->put(Key("a"), Value::list({text(1), text(2)})));
    DecodedCache<int> cache;
    cache.insert(box->get(Key("a")), 1);
    EXPECT_NE(cache.find(box->get(Key("a"))), nullptr);
    EXPECT_NE(cache.find(box->values().at(0)), nullptr);

    await(box->put(Key("a"), Value::list({text(1), text(2)})));
    EXPECT_EQ(cache.find(box->get(Key("a"))), nullptr);
    await(box->close());
}

} // namespace
