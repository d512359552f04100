#include "utils/money_amount.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tillora {
namespace {

TEST(RoundToCents, KeepsBalancesToTheCentWithHalvesAwayFromZero) {
    const struct {
        double value;
        double cents;
    } cases[] = {
        {0.1 + 0.2 - 0.3, 0.0}, {0.1 + 0.2, 0.3}, {-(0.1 + 0.2), -0.3}, {0.125, 0.13},
        {-0.125, -0.13},        {10.0, 10.0},     {-0.001, 0.0},         {120.004, 120.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundToCents(c.value), c.cents);
    }
    // A balance paid off exactly is plain zero, not a negative zero that could print as "-0.00".
    EXPECT_FALSE(std::signbit(roundToCents(-0.001)));
    EXPECT_FALSE(std::signbit(roundToCents(0.3 - (0.1 + 0.2))));
}

} // namespace
} // namespace tillora
