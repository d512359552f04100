/*
 * Checks that replaceAll collapses the root navigator's page stack to one page that pop will not
 * remove, and that AppContext stores shared objects by type, with reset on both sides so other
 * tests see it empty.
 */
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "controllers/app_context.h"

using namespace tillora;

TEST(RootNavigator, ReplaceAllLeavesOnePage) {
    QStackedWidget stack;
    RootNavigator nav(&stack);
    nav.push(new QLabel("sign-in"));
    nav.push(new QLabel("dialog page"));
    EXPECT_EQ(nav.depth(), 2);
    auto *home = new QLabel("home");
    nav.replaceAll(home);
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.current(), home);
    nav.pop(); // never pops the last page
    EXPECT_EQ(nav.current(), home);
}

TEST(AppContext, ObjectsByType) {
    struct Thing {
        int n = 3;
    };
    AppContext &ctx = AppContext::instance();
    ctx.reset();
    EXPECT_EQ(ctx.find<Thing>(), nullptr);
    // For a type that was never put, get throws std::logic_error where find returns null.
    EXPECT_THROW(ctx.get<Thing>(), std::logic_error);
    ctx.put(std::make_shared<Thing>());
    EXPECT_EQ(ctx.get<Thing>().n, 3);
    ctx.reset();
}
