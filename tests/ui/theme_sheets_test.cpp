#include <cmath>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "components/common/popup_lists.h"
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
    // Shows the host with the focus on `field`, or on a second field outside the host.
    void showWithFocus(QLineEdit *field, bool focused) {
        auto *other = place<QLineEdit>(QString());
        other->move(20, 200); // somewhere for the focus to rest
        showHost();
        (focused ? field : other)->setFocus();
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
        showWithFocus(field, c.focused);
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

TEST_F(ThemeSheets, AFilledButtonThatCanDoNothingIsGrey) {
    struct Case {
        const char *name;
        bool enabled;
        QColor ground;
    };
    const Case cases[] = {
        {"enabled", true, theme::brand()},
        {"disabled", false, theme::disabledButton()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        auto *button = place<QPushButton>(theme::filledButtonSheet(theme::brand()));
        button->setEnabled(c.enabled);
        showHost();
        EXPECT_EQ(at(100, 20), c.ground);
    }
}

TEST_F(ThemeSheets, AChipIsAPillWithItsEdgeAndHover) {
    struct Case {
        const char *name;
        theme::ChipLook look;
        bool underMouse;
        QColor centre;
        QColor topEdge; // the topmost pixel of the straight part
    };
    const QColor ground = theme::keyFill();
    const Case cases[] = {
        {"plain", {.height = 40, .ground = ground, .ink = theme::textDark()}, false, ground, ground},
        {"edged", {.height = 40, .ground = ground, .ink = theme::textDark(), .edge = theme::brand()}, false, ground,
         theme::brand()},
        {"hovered", {.height = 40, .ground = ground, .ink = theme::textDark(), .hover = theme::border()}, true,
         theme::border(), theme::border()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        auto *chip = place<QPushButton>(theme::chipSheet(c.look));
        showHost();
        if (c.underMouse) {
            QTest::mouseMove(host.get(), QPoint(230, 75)); // from outside, so the chip is entered
            QTest::mouseMove(chip, QPoint(100, 20));
        }
        EXPECT_EQ(at(100, 20), c.centre);
        EXPECT_EQ(at(100, 0), c.topEdge);
        EXPECT_EQ(at(3, 3), theme::pageGround()); // well inside a 20px corner: the host shows
    }
}

TEST_F(ThemeSheets, TheOpenDropDownIsARoundedListWithRoomyRows) {
    freshHost();
    auto *combo = place<QComboBox>(QString());
    combo->addItems({QStringLiteral("Individual"), QStringLiteral("Business")});
    brandDropDown(combo);
    showHost();
    combo->showPopup();
    QWidget *list = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    const QImage picture = list->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "square corners";
    EXPECT_GE(combo->view()->visualRect(combo->model()->index(0, 0)).height(), 34);
    // It drops below the field instead of covering it.
    EXPECT_GE(list->mapToGlobal(QPoint(0, 0)).y(), combo->mapToGlobal(QPoint(0, combo->height())).y() - 1);
    combo->hidePopup();
}

// A look is a name on the widget; the application sheet draws it, before the widget is shown or after.
TEST_F(ThemeSheets, AFrameTakesItsLookFromTheApplicationSheet) {
    struct Case {
        const char *name;
        theme::Look look;
        bool afterShow;
        QColor edge;   // the outermost pixel of the left edge, halfway down
        QColor inner;  // well inside
        QColor corner; // the top-left pixel: the host shows outside a rounded corner
    };
    const QColor page = theme::pageGround();
    const Case cases[] = {
        {"card", theme::Look::card, false, theme::border(), theme::surface(), page},
        {"card given when already shown", theme::Look::card, true, theme::border(), theme::surface(), page},
        {"chosen card", theme::Look::chosenCard, false, theme::brandTint(90), theme::brandTint(20), page},
        {"wash card", theme::Look::washCard, false, theme::brandWashBorder(), theme::brandWash(), page},
        {"panel", theme::Look::panel, false, theme::surface(), theme::surface(), page},
        {"empty panel", theme::Look::emptyPanel, false, theme::emptyGround(), theme::emptyGround(), page},
        {"clear", theme::Look::clear, false, page, page, page},
        {"divider", theme::Look::divider, false, theme::border(), theme::border(), theme::border()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        auto *frame = place<QFrame>(QString());
        frame->setAutoFillBackground(false);
        if (!c.afterShow) theme::setLook(frame, c.look);
        showHost();
        if (c.afterShow) theme::setLook(frame, c.look);
        const QImage picture = host->grab().toImage();
        auto blended = [](const QColor &over, const QColor &under) { // a wash drawn on the host
            if (over.alpha() == 255) return over;
            const double a = over.alphaF();
            return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a), over.greenF() * a + under.greenF() * (1 - a),
                                    over.blueF() * a + under.blueF() * (1 - a));
        };
        auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 && std::abs(a.blue() - b.blue()) <= 4;
        };
        const QColor inner = blended(c.inner, page);
        const QColor edge = picture.pixelColor(20, 40);
        if (c.edge.alpha() == 255) {
            EXPECT_TRUE(near(edge, c.edge)) << edge.name().toStdString();
        } else { // how a translucent edge mixes with the grounds is Qt's: it shows, as neither ground
            EXPECT_FALSE(near(edge, inner)) << edge.name().toStdString();
            EXPECT_FALSE(near(edge, page)) << edge.name().toStdString();
        }
        EXPECT_TRUE(near(picture.pixelColor(120, 40), inner)) << picture.pixelColor(120, 40).name().toStdString();
        EXPECT_TRUE(near(picture.pixelColor(20, 20), c.corner)) << picture.pixelColor(20, 20).name().toStdString();
    }
}

// The field look draws the same edge on a lone field and on the fields of a form, and a form marks an
// invalid field red, focused or not.
TEST_F(ThemeSheets, FieldsOfAFormAndLoneFieldsShareOneLook) {
    struct Case {
        const char *name;
        bool inForm;
        bool focused;
        bool invalid;
        QColor edge;  // the outermost pixel of the left edge
        QColor inner; // one pixel in
    };
    const Case cases[] = {
        {"lone, idle", false, false, false, theme::border(), theme::surface()},
        {"lone, focused", false, true, false, theme::brand(), theme::brand()},
        {"in a form, idle", true, false, false, theme::border(), theme::surface()},
        {"in a form, focused", true, true, false, theme::brand(), theme::brand()},
        {"in a form, invalid", true, false, true, theme::failure(), theme::failure()},
        {"in a form, invalid and focused", true, true, true, theme::failure(), theme::failure()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshHost();
        if (c.inForm) theme::setLook(host.get(), theme::Look::form);
        auto *field = place<QLineEdit>(QString());
        if (!c.inForm) theme::setLook(field, theme::Look::field);
        field->setProperty("invalid", c.invalid);
        showWithFocus(field, c.focused);
        ASSERT_EQ(field->hasFocus(), c.focused);
        EXPECT_EQ(at(0, 20), c.edge);
        EXPECT_EQ(at(1, 20), c.inner);
        EXPECT_EQ(at(0, 0), theme::pageGround()); // rounded
    }
}

} // namespace

// A look named in code but missing from the application sheet would draw as stock Qt, silently.
TEST(ThemeSheet, EveryLookIsDrawnByTheApplicationSheet) {
    const QString sheet = theme::applicationSheet();
#define TILLORA_EXPECT_LOOK(name) \
    EXPECT_TRUE(sheet.contains(QStringLiteral("[look=\"" #name "\"]"))) << #name;
    TILLORA_LOOKS(TILLORA_EXPECT_LOOK)
#undef TILLORA_EXPECT_LOOK
}

// Every shape and colour token of a sheet, and the text around it kept as it is.
TEST(ThemeSheet, TokensBecomeTheirValues) {
    struct Case {
        const char *text;
        QString expected;
    };
    const Case cases[] = {
        {"color: @brand;", QStringLiteral("color: %1;").arg(theme::css(theme::brand()))},
        {"background: @brand/20;", QStringLiteral("background: %1;").arg(theme::css(theme::brandTint(20)))},
        {"border-radius: @radiusCard;", QStringLiteral("border-radius: %1px;").arg(theme::radiusCard)},
        {"padding: @padChip; font-size: @textBody;",
         QStringLiteral("padding: %1; font-size: %2px;").arg(QString::fromLatin1(theme::padChip)).arg(theme::textBody)},
        {"QLabel#avatar { }", QStringLiteral("QLabel#avatar { }")},
    };
    for (const Case &c : cases) EXPECT_EQ(theme::sheet(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// A role is a token by being a role: the table that makes one makes the other.
TEST(ThemeSheet, EveryColourRoleIsASheetToken) {
#define TILLORA_EXPECT_TOKEN(name, rgba) EXPECT_EQ(theme::sheet(QStringLiteral("@" #name)), theme::css(theme::name())) << #name;
    TILLORA_COLOUR_ROLES(TILLORA_EXPECT_TOKEN)
#undef TILLORA_EXPECT_TOKEN
}
