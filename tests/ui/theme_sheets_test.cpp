#include <memory>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "components/common/theme.h"

using namespace tillora;

namespace {

// One widget on a page-ground host under the application sheet, read back as pixels: the shared
// sheets must win over the application's own focus rule and keep their hover and edges.
class ThemeSheets : public ::testing::Test {
protected:
    void SetUp() override { qApp->setStyleSheet(theme::applicationSheet()); }
    void TearDown() override {
        host.reset();
        qApp->setStyleSheet(QString());
    }

    // A new host for each case of a table.
    void freshHost() {
        host = std::make_unique<QWidget>();
        host->resize(240, 80);
        host->setAutoFillBackground(true);
        QPalette p = host->palette();
        p.setColor(QPalette::Window, theme::pageGround());
        host->setPalette(p);
    }

    template <typename W>
    W *place(const QString &sheet) {
        auto *widget = new W(host.get());
        widget->setGeometry(20, 20, 200, 40);
        widget->setStyleSheet(sheet);
        return widget;
    }
    void showHost() {
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    // The colour at a point of the placed widget (x, y inside it).
    QColor at(int x, int y) {
        const QImage image = host->grab().toImage();
        return image.pixelColor(20 + x, 20 + y);
    }

    std::unique_ptr<QWidget> host;
};

TEST_F(ThemeSheets, AFieldTakesTheBrandBorderOnFocusOnlyWhenAsked) {
    struct Case {
        const char *name;
        double focusBorder;
        bool focused;
        QColor edge;  // the outermost pixel of the left edge
        QColor inner; // one pixel in
    };
    const Case cases[] = {
        {"idle", 2, false, theme::border(), theme::surface()},
        {"focused", 2, true, theme::brand(), theme::brand()},
        {"focused without a focus border", 0, true, theme::border(), theme::surface()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        auto *field = place<QLineEdit>(theme::fieldSheet({.padding = QStringLiteral("0 8px"), .focusBorder = c.focusBorder}));
        auto *other = place<QLineEdit>(QString());
        other->move(20, 200); // outside the host: somewhere for the focus to rest
        showHost();
        (c.focused ? field : other)->setFocus();
        ASSERT_EQ(field->hasFocus(), c.focused);
        EXPECT_EQ(at(0, 20), c.edge);
        EXPECT_EQ(at(1, 20), c.inner);
    }
}

TEST_F(ThemeSheets, ABareButtonShowsARoundedGroundOnlyUnderTheMouse) {
    struct Case {
        const char *name;
        QColor hover;
        bool underMouse;
        QColor centre;
    };
    const QColor hover = theme::iconHover();
    const Case cases[] = {
        {"idle", hover, false, theme::pageGround()},
        {"under the mouse", hover, true, hover},
        {"under the mouse without a hover colour", QColor(), true, theme::pageGround()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        auto *button = place<QPushButton>(theme::bareButtonSheet(18, c.hover));
        showHost();
        if (c.underMouse) QTest::mouseMove(button, QPoint(100, 20));
        EXPECT_EQ(at(100, 20), c.centre);
        EXPECT_EQ(at(0, 0), theme::pageGround()); // outside the rounded corner, hovered or not
    }
}

TEST_F(ThemeSheets, ACardDrawsItsEdgeAndLeavesItsChildrenAlone) {
    struct Case {
        const char *name;
        QColor edge;
        double width;
        QColor inner; // one pixel in from the left edge
    };
    const Case cases[] = {
        {"grey hairline", theme::border(), 1, theme::surface()},
        {"brand 2px", theme::brand(), 2, theme::brand()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        auto *card = place<QFrame>(theme::cardSheet(QStringLiteral("card"), 12, c.edge, c.width));
        card->setObjectName(QStringLiteral("card"));
        auto *child = new QFrame(card);
        child->setObjectName(QStringLiteral("inside"));
        child->setGeometry(60, 10, 80, 20);
        showHost();
        EXPECT_EQ(at(0, 20), c.edge);
        EXPECT_EQ(at(1, 20), c.inner);
        EXPECT_EQ(at(60, 20), theme::surface()); // the child has no edge of its own
    }
}

} // namespace
