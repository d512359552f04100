/*
 * Tests the section images that receipts are built from and the cache that keeps them. Each
 * section function returns bytes of raster bands, which the tests check for width and ending or
 * decode back into pictures with bandsToImage and inkColumns. RenderCounter hooks the render
 * observer to count renders per section name, showing that fixed sections are drawn once and
 * reused, that the totals are drawn for every receipt, and that a change to any setting a section
 * depends on draws it again. Settings come from the ReceiptTest fixture, which clears the cache
 * before each test.
 */
#include <functional>
#include <map>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "receipt_test_support.h"
#include "receipts/receipt_controller.h"
#include "receipts/receipt_sections.h"

namespace tillora::test {
namespace {

// A one-line dine-in sale with no customer, no delivery driver and the controller's default
// options, used to drive the cache.
Bytes sale() {
    BillItemModel tea;
    tea.name = QStringLiteral("Tea");
    tea.price = 2;
    tea.unitTax = 0.1;
    return kevra::await(ReceiptController().generateReceiptBytes(QStringLiteral("amira"), std::nullopt, std::nullopt,
                                                                 {tea}, OrderType::dineIn, 2, 2.1, 0.1,
                                                                 QStringLiteral("1000070001")));
}

// Only subtotal, net total and discount vary; currency, the other amounts and the tax label are
// fixed.
Bytes totals(const QString &subtotal, const QString &net, double discount) {
    return kevra::await(billCalculationImage("AED", subtotal, "5.00", "VAT", net, "1.00", discount));
}

// Installs the observer for its lifetime and removes it on destruction; the observer is a single
// slot, so only the newest counter sees renders.
class RenderCounter {
public:
    RenderCounter() {
        setSectionRenderObserver([this](const QString &section) { ++counts[section]; });
    }
    ~RenderCounter() { setSectionRenderObserver(nullptr); }
    std::map<QString, int> counts;
};

TEST_F(ReceiptTest, SectionsAreRasterImagesAsWideAsThePaper) {
    const std::vector<std::pair<const char *, const char *>> papers = {
        {"58mm", "80 01"}, {"72mm", "00 02"}, {"80mm", "40 02"}};
    for (const auto &[paper, width] : papers) {
        setSetting("paperSize", kevra::Value(QString::fromLatin1(paper)));
        const std::vector<std::pair<const char *, Bytes>> sections = {
            {"shop", kevra::await(shopDetailImageBytes())},
            {"tax", kevra::await(taxDetailsImageBytes())},
            {"titles", kevra::await(rowTitleArabic())},
            {"totals", totals("10.00", "10.50", 0)},
        };
        // Every section begins with the same centring and line spacing bytes and a band marker
        // whose width matches the paper.
        const Bytes head = cat({bytesOf("1B 61 31 1C 2E 1B 33 00 1B 2A 21"), bytesOf(width)});
        for (const auto &[name, bytes] : sections) {
            ASSERT_GT(bytes.size(), head.size() + 3);
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head) << paper << " " << name;
            // Each section ends with a line feed and a spacing reset, the "0A 1B 32" that the
            // controller tests find after the tax header.
            EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), bytesOf("0A 1B 32")) << paper << " " << name;
        }
    }
}

TEST_F(ReceiptTest, TwoReceiptsRenderTheTotalsTwiceAndTheFixedSectionsOnce) {
    RenderCounter renders;
    // Both sales carry the same figures, yet the totals render twice: they are never taken from
    // the cache.
    sale();
    sale();
    const std::map<QString, int> expected = {
        {"shopDetail", 1}, {"taxDetails", 1}, {"rowTitles", 1}, {"billCalculation", 2}};
    EXPECT_EQ(renders.counts, expected);
}

TEST_F(ReceiptTest, CachePrintItemsLeavesOnlyTheTotalsToRender) {
    // The first call fills the cache; the second renders nothing, and so does the sale's shop, tax
    // and title work.
    kevra::await(cachePrintItems());
    RenderCounter renders;
    kevra::await(cachePrintItems());
    EXPECT_TRUE(renders.counts.empty());
    sale();
    EXPECT_EQ(renders.counts, (std::map<QString, int>{{"billCalculation", 1}}));
}

struct SettingChange {
    const char *name;
    std::function<void(ReceiptTest &)> change;
    std::map<QString, int> renders;
};

// The cases run in order on accumulated state, so every case sees all earlier changes, and the
// sale before the loop warms the cache with a logo present.
TEST_F(ReceiptTest, AChangedSettingNeverPrintsAStaleSection) {
    QTemporaryDir dir;
    const QString logoPath = dir.filePath("logo.png");
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::black);
    logo.save(logoPath);
    // The locator returns the same path for any name, so the logo-name case still finds a file.
    setLogoFileLocator([logoPath](const QString &) { return std::optional<QString>(logoPath); });

    // Each returned closure holds its own copy of the key and value.
    const auto put = [](const char *key, kevra::Value value) {
        return [key, value](ReceiptTest &t) { t.setSetting(key, value); };
    };
    const std::map<QString, int> shop = {{"shopDetail", 1}, {"billCalculation", 1}};
    const std::map<QString, int> languageSections = {{"taxDetails", 1}, {"rowTitles", 1}, {"billCalculation", 1}};
    const std::vector<SettingChange> cases = {
        {"nothing", [](ReceiptTest &) {}, {{"billCalculation", 1}}},
        {"store name", put("branchName", kevra::Value("Corner Cafe 2")), shop},
        {"address", put("branchAddress", kevra::Value("Pier 7")), shop},
        {"second address line", put("branchAddress2", kevra::Value("Unit 9")), shop},
        {"phone", put("branchPhone1", kevra::Value("+971 4 555 0199")), shop},
        {"e-mail", put("branchEmail", kevra::Value("desk@cornercafe.example")), shop},
        {"logo name", put("branchLogo", kevra::Value("new-logo.png")), shop},
        {"logo file replaced",
         [&](ReceiptTest &) {
             QImage wider(80, 40, QImage::Format_RGB32);
             wider.fill(Qt::black);
             wider.save(logoPath);
         },
         shop},
        {"tax number", put("branchTaxNumber", kevra::Value("100999")),
         {{"taxDetails", 1}, {"billCalculation", 1}}},
        {"secondary language off", put("showSecLangInReceipt", kevra::Value(false)), languageSections},
        // Back to the state of the tax number case: those entries are still there.
        {"secondary language on again", put("showSecLangInReceipt", kevra::Value(true)), {{"billCalculation", 1}}},
        {"paper size", put("paperSize", kevra::Value("58mm")),
         {{"shopDetail", 1}, {"taxDetails", 1}, {"rowTitles", 1}, {"billCalculation", 1}}},
    };
    setSetting("branchLogo", kevra::Value("logo.png"));
    // Warms the cache so the first case counts only what it changes.
    sale();
    for (const SettingChange &c : cases) {
        c.change(*this);
        RenderCounter renders;
        sale();
        EXPECT_EQ(renders.counts, c.renders) << c.name;
    }

    // Earlier entries stay and are found again: back on 80 mm only the totals render.
    setSetting("paperSize", kevra::Value("80mm"));
    RenderCounter renders;
    sale();
    EXPECT_EQ(renders.counts, (std::map<QString, int>{{"billCalculation", 1}}));
}

TEST_F(ReceiptTest, SecondaryLanguageAddsTheArabicLabels) {
    // Both are taken while the secondary language switch is on, as SetUp leaves it.
    const Bytes withLabels = kevra::await(taxDetailsImageBytes());
    const Bytes withTitles = kevra::await(rowTitleArabic());
    setSetting("showSecLangInReceipt", kevra::Value(false));
    const Bytes without = kevra::await(taxDetailsImageBytes());
    // The tax header gains a second heading line.
    EXPECT_GT(bandCount(withLabels), bandCount(without));
    // The second call runs after the switch is turned off, so the titles lose a band too.
    EXPECT_GT(bandCount(withTitles), bandCount(kevra::await(rowTitleArabic())));

    // A language without labels prints like the switch were off instead of failing every receipt.
    setSetting("showSecLangInReceipt", kevra::Value(true));
    setSetting("systemSecondaryLanguage", kevra::Value("fr"));
    EXPECT_EQ(kevra::await(taxDetailsImageBytes()), without);
}

TEST_F(ReceiptTest, TotalsShowTheDiscountLineOnlyForADiscount) {
    const int plain = bandCount(totals("10.00", "10.50", 0));
    EXPECT_GT(bandCount(totals("10.00", "8.00", 2.5)), plain);
    // A negative discount prints like no discount: the line appears only for a positive one.
    EXPECT_EQ(bandCount(totals("10.00", "10.50", -1)), plain);
}

TEST_F(ReceiptTest, TotalsKeepTheirAmountsOnThePaper) {
    setSetting("branchCurrency", kevra::Value("AED"));
    // 384, 512 and 576 are the dot widths whose width bytes the raster tests check as 80 01, 00 02
    // and 40 02.
    for (const auto &[paper, dots] : {std::pair{"58mm", 384}, {"72mm", 512}, {"80mm", 576}}) {
        setSetting("paperSize", kevra::Value(QString::fromLatin1(paper)));
        const QImage picture = bandsToImage(totals("123456.78", "129629.62", 1234.5));
        ASSERT_EQ(picture.width(), dots) << paper;
        const auto [left, right] = inkColumns(picture);
        // 8 units of padding on each side, two dots per unit.
        EXPECT_GE(left, 16) << paper;
        EXPECT_LE(right, dots - 16) << paper;
        EXPECT_GE(right, dots - 16 - 8) << paper; // the amounts end at the right edge
    }
}

// Heights of the runs of rows holding ink between columns fromX and toX, top to bottom.
std::vector<int> inkRunHeights(const QImage &picture, int fromX, int toX) {
    std::vector<int> heights;
    int run = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const bool ink = inkColumns(picture.copy(0, y, picture.width(), 1), fromX, toX).first >= 0;
        if (ink) ++run;
        if ((!ink || y + 1 == picture.height()) && run > 0) {
            heights.push_back(run);
            run = 0;
        }
    }
    return heights;
}

TEST_F(ReceiptTest, TotalsScaleAsOneBlockSoNetTotalStaysTheLargestLine) {
    setSetting("branchCurrency", kevra::Value("AED"));
    for (const auto &[paper, dots] : {std::pair{"58mm", 384}, {"72mm", 512}, {"80mm", 576}}) {
        SCOPED_TRACE(paper);
        setSetting("paperSize", kevra::Value(QString::fromLatin1(paper)));
        // Long amounts on the first lines, a short one on the discount line.
        const QImage picture = bandsToImage(totals("123456.78", "129629.62", 2.5));
        // The last few millimetres hold only the amounts: digits and capitals, one ink run per line.
        const std::vector<int> heights = inkRunHeights(picture, dots - dots / 7, dots - 1);
        ASSERT_EQ(heights.size(), 4u);
        for (size_t i = 0; i < 3; ++i) {
            // heights[3] is the fourth ink run, the net total line.
            EXPECT_GT(heights[3], heights[i]) << "line " << i; // "Net Total"
            EXPECT_NEAR(heights[i], heights[0], 1) << "line " << i; // one factor for the size-12 lines
        }
    }
}

TEST_F(ReceiptTest, TheLogoIsPrintedWhenItsFileIsThere) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.png");
    QImage logo(60, 60, QImage::Format_RGB32);
    logo.fill(Qt::black);
    logo.save(good);
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    setSetting("branchLogo", kevra::Value("logo.png"));
    const int noLogo = bandCount(kevra::await(shopDetailImageBytes()));
    const std::vector<std::pair<const char *, std::optional<QString>>> cases = {
        {"downloaded", good}, {"not downloaded", std::nullopt}, {"missing file", dir.filePath("gone.png")},
        {"unreadable file", broken}};
    for (const auto &[name, path] : cases) {
        setLogoFileLocator([path](const QString &) { return path; });
        const Bytes bytes = kevra::await(shopDetailImageBytes());
        if (path == good) {
            // 60 pixels shown as 60 units: 120 dots more, 5 bands.
            EXPECT_EQ(bandCount(bytes), noLogo + 5) << name;
            const QImage top = bandsToImage(bytes).copy(0, 0, 576, 120);
            const auto [left, right] = inkColumns(top);
            // The 120-dot logo is centred on dot 288, half of 576, so its ink runs from 228 to
            // 347.
            EXPECT_NEAR(left, 288 - 60, 1) << name;
            EXPECT_NEAR(right, 288 + 59, 1) << name;
        } else {
            EXPECT_EQ(bandCount(bytes), noLogo) << name;
        }
    }
}

TEST_F(ReceiptTest, PictureGreyIsTheWeightedSumOfTheColours) {
    // Qt's own grey makes pure green 127, a dot; the weighted sum makes it 150, no dot.
    const std::vector<std::pair<QColor, int>> cases = {
        {QColor(0, 255, 0), 150}, {QColor(255, 0, 0), 76}, {QColor(0, 0, 255), 29}, {QColor(128, 128, 128), 128}};
    for (const auto &[colour, grey] : cases) {
        QImage swatch(10, 10, QImage::Format_RGB32);
        swatch.fill(colour);
        const QImage picture =
            kevra::await(widgetToWideImage(ReceiptPanel{panelImage(swatch)}, PaperSize::mm58));
        ASSERT_EQ(picture.format(), QImage::Format_Grayscale8);
        // The 10-pixel swatch is doubled to 20 dots; row 10 at x 192 is the middle of the swatch,
        // while x 5 is the white background.
        EXPECT_EQ(picture.size(), QSize(384, 20));
        EXPECT_EQ(picture.constScanLine(10)[192], grey) << colour.name().toStdString();
        EXPECT_EQ(picture.constScanLine(10)[5], 255);
    }
}

} // namespace
} // namespace tillora::test
