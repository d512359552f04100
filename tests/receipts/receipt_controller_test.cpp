/*
 * Tests the receipt controller's printed bytes from end to end. Each test builds a ReceiptArgs
 * sale, prints it with printReceipt and inspects the bytes with the support helpers (indexOf,
 * contains, listing, bandsToImage). Settings are written through the ReceiptTest fixture before
 * printing, and loops that vary settings put back their own baseline on every pass. One test
 * compares whole receipts for each paper size against checked-in binary files, which it rewrites
 * when TILLORA_UPDATE_FIXTURES=1. The other tests pin the opening and closing byte runs, style
 * restatement, which lines a sale variant prints, barcode checks, item column layout and picture
 * rows for Arabic text.
 */
#include <functional>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "receipt_test_support.h"
#include "sales_fixtures.h"
#include "receipts/escpos_builder.h"
#include "receipts/receipt_controller.h"
#include "receipts/receipt_sections.h"
#include "utils/clock.h"

namespace tillora::test {
namespace {


// The parameters of one receipt; each case changes what it is about.
struct ReceiptArgs {
    // Both names are present by default; cases that want them gone either reset the optional or
    // set an empty string, and these two differ for the cashier, as the "no customer, no cashier"
    // case shows.
    std::optional<QString> cashier = QStringLiteral("amira");
    std::optional<QString> customerName = QStringLiteral("Omar Haddad");
    std::optional<QString> deliveryBy;
    std::vector<BillItemModel> items = {receiptLine("Karak Tea", 2.0, 0.1, 3, 0, {{"Extra sugar", 0.5}, {"No ice", 0.0}}),
                                        receiptLine("Chicken Shawarma Plate Large", 18.0, 0.9, 1, 1.0),
                                        receiptLine(QStringLiteral("شاي أخضر"), 4.0, 0.2, 1.5),
                                        receiptLine("Water", 1.0, 0.05, 2)};
    OrderType orderType = OrderType::dineIn;
    double subtotal = 32.5;
    double netTotal = 31.6; // subtotal + tax - discount
    double tax = 1.6;       // the lines' unitTax x quantity
    QString billNo = QStringLiteral("10000700042");
    // The payment method is only printed when the licenseShowPayMethod setting is on, so "cash"
    // here does not by itself put a payment line on the receipt.
    ReceiptOptions options{.discount = 2.5, .duplicate = false, .openDrawer = false, .paymentMethod = QString("cash")};
};

// A fresh controller is built for every print and its result is awaited here, so an error raised
// while building the receipt comes out of this call, as the barcode and setting tests expect.
Bytes printReceipt(const ReceiptArgs &a) {
    return kevra::await(ReceiptController().generateReceiptBytes(a.cashier, a.customerName, a.deliveryBy, a.items,
                                                                 a.orderType, a.subtotal, a.netTotal, a.tax, a.billNo,
                                                                 a.options));
}

// Held by ScopedFixedClock in the tests that check the Date and Time lines or stored bytes, so
// those lines never depend on when the test runs.
const QDateTime kPrintedAt(QDate(2025, 3, 7), QTime(21, 5, 30));

// A small two-colour logo, drawn rather than shipped.
QString writeLogo(const QTemporaryDir &dir) {
    // A transparent background leaves ink only where the ellipse and bar are drawn, and drawing it
    // the same way each run keeps the stored receipt bytes stable.
    QImage logo(120, 48, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x0D, 0x66, 0x46));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 40, 40));
    p.fillRect(QRectF(52, 14, 64, 20), Qt::black);
    p.end();
    // The file lives in the caller's temporary directory, which must outlive every print that
    // resolves the logo through the locator.
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    logo.save(path);
    return path;
}

TEST_F(ReceiptTest, WholeReceiptMatchesTheCheckedInBytes) {
    // Without the fixed clock the printed date and time would change the stored bytes on every
    // run.
    ScopedFixedClock clock(kPrintedAt);
    QTemporaryDir logoDir;
    const QString logo = writeLogo(logoDir);
    setSetting("branchLogo", kevra::Value(QStringLiteral("store-logo.png")));
    // Only the exact name stored in branchLogo resolves to the drawn file; any other name gets no
    // path and so no logo.
    setLogoFileLocator([logo](const QString &name) -> std::optional<QString> {
        return name == QLatin1String("store-logo.png") ? std::optional<QString>(logo) : std::nullopt;
    });
    // These switches are all turned on so the stored receipts also cover the barcode, payment
    // method and footer lines.
    setSetting("licenseShowBarcode", kevra::Value(true));
    setSetting("licenseShowPayMethod", kevra::Value(true));
    setSetting("licenseFooterText", kevra::Value(QStringLiteral("Thank you, come again!")));

    // The figures agree with the lines, so the stored bytes guard the arithmetic too.
    {
        const ReceiptArgs args;
        // With the default lines the tax sums to 0.1 × 3 + 0.9 × 1 + 0.2 × 1.5 + 0.05 × 2 = 1.6,
        // and 32.5 + 1.6 − 2.5 gives the 31.6 net total.
        double subtotal = 0, tax = 0;
        for (const BillItemModel &item : args.items) {
            subtotal += item.totalAfterDiscount();
            tax += item.unitTax * item.quantity;
        }
        EXPECT_NEAR(subtotal, args.subtotal, 1e-9);
        EXPECT_NEAR(tax, args.tax, 1e-9);
        EXPECT_NEAR(args.subtotal + args.tax - args.options.discount, args.netTotal, 1e-9);
    }

    // In update mode each receipt is written to its file and the comparison is skipped, so a run
    // with the variable set always passes and the new files must be checked by hand.
    const bool update = qEnvironmentVariableIntValue("TILLORA_UPDATE_FIXTURES") == 1;
    for (const char *paper : {"58mm", "72mm", "80mm"}) {
        setSetting("paperSize", kevra::Value(QString::fromLatin1(paper)));
        ReceiptArgs args;
        // The drawer is opened so the stored receipts also hold the extra bytes that an open
        // drawer adds before the cut.
        args.options.openDrawer = true;
        const Bytes bytes = printReceipt(args);
        // TILLORA_RECEIPT_FIXTURES is a string literal macro joined at compile time with the file
        // name, giving one file per paper size.
        const QString path = QStringLiteral(TILLORA_RECEIPT_FIXTURES "/receipt-%1.bin").arg(QLatin1String(paper));
        QFile file(path);
        if (update) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly))
            << path.toStdString() << " is missing; run with TILLORA_UPDATE_FIXTURES=1 and review the receipt";
        const QByteArray stored = file.readAll();
        const Bytes expected(stored.begin(), stored.end());
        // An empty string means the bytes match exactly, including their length.
        const std::string difference = firstDifference(bytes, expected);
        EXPECT_TRUE(difference.empty()) << paper << ": " << difference;
    }
}

TEST_F(ReceiptTest, StartsWithTheShopHeaderAndEndsWithTheCut) {
    // Each receipt opens with an image band whose two width bytes are read little-endian, as
    // bands() in the support code reads them: 80 01 is 384 dots, 00 02 is 512 and 40 02 is 576.
    const std::vector<std::pair<const char *, const char *>> papers = {
        {"58mm", "1B 61 31 1C 2E 1B 33 00 1B 2A 21 80 01"},
        {"72mm", "1B 61 31 1C 2E 1B 33 00 1B 2A 21 00 02"},
        {"80mm", "1B 61 31 1C 2E 1B 33 00 1B 2A 21 40 02"},
    };
    for (const auto &[paper, start] : papers) {
        setSetting("paperSize", kevra::Value(QString::fromLatin1(paper)));
        for (const bool drawer : {false, true}) {
            ReceiptArgs args;
            args.options.openDrawer = drawer;
            const Bytes bytes = printReceipt(args);
            const Bytes head = bytesOf(start);
            ASSERT_GE(bytes.size(), head.size());
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head) << paper;
            // The open-drawer ending carries five more bytes between the first three and the line
            // feeds; the rest of the ending is the same in both.
            const Bytes tail = drawer ? bytesOf("1B 64 03 1B 70 30 33 30 0A 0A 0A 0A 0A 1D 56 30")
                                      : bytesOf("1B 64 03 0A 0A 0A 0A 0A 1D 56 30");
            EXPECT_EQ(Bytes(bytes.end() - long(tail.size()), bytes.end()), tail) << paper << " drawer " << drawer;
        }
    }
}

TEST_F(ReceiptTest, TextAfterASectionRestatesItsStyle) {
    // Empty braces print the default sale from ReceiptArgs.
    const Bytes bytes = printReceipt({});
    // The same run that textLine emits before its text in the Arabic test; it follows every image
    // section so later text does not keep the picture's state.
    const Bytes restated = bytesOf("1B 24 00 00 1B 61 30 1B 45 00 1B 2D 00 1D 21 00 1C 2E");
    // The tax header, then a blank line and the order heading.
    EXPECT_GE(indexOf(bytes, cat({bytesOf("0A 1B 32 0A"), restated,
                                  bytesOf("1B 24 0B 01 1B 61 31 1B 45 01 1B 2D 01 1C 2E 'DINE-IN' 0A")})),
              0);
    // The column titles and the totals are each followed by a rule that prints from the left.
    const Bytes rule = cat({bytesOf("0A 1B 32"), restated, Bytes(48, '-'), bytesOf("0A")});
    // Searching again from one past the first match proves the rule appears at least twice; 48
    // dashes is the 80 mm width set in SetUp.
    const long first = indexOf(bytes, rule);
    ASSERT_GE(first, 0);
    EXPECT_GE(indexOf(bytes, rule, first + 1), 0);
    // "Cashier: " comes after a left-aligned rule, so it is no longer centred.
    EXPECT_GE(indexOf(bytes, bytesOf("0A 0A 1B 24 00 00 1C 2E 'Cashier: amira' 0A")), 0);
}

// change edits a default sale; present and absent are matched as Latin-1 substrings of the bytes;
// settings, when set, runs after the per-case baseline is restored.
struct LinesCase {
    const char *name;
    std::function<void(ReceiptArgs &)> change;
    std::vector<QString> present;
    std::vector<QString> absent;
    std::function<void(ReceiptTest &)> settings = nullptr;
};

TEST_F(ReceiptTest, PrintedLinesFollowTheSale) {
    ScopedFixedClock clock(kPrintedAt);
    const std::vector<LinesCase> cases = {
        {"sale", [](ReceiptArgs &) {},
         {"DINE-IN", "Date: 07-03-2025", "Time: 09:05 PM", "INV#: 10000700042", "POS ID: P007",
          "Customer: Omar Haddad", "Cashier: amira", vendorAddressLine()},
         {"[DUPLICATE]", "Delivery By: ", "Payment Method: "}},
        {"reprint", [](ReceiptArgs &a) { a.options.duplicate = true; }, {"[DUPLICATE]", "Time: 09:05 PM"}, {}},
        {"take-away", [](ReceiptArgs &a) { a.orderType = OrderType::takeaway; }, {"TAKE WAY"}, {"DINE-IN"}},
        {"delivery with driver",
         [](ReceiptArgs &a) {
             a.orderType = OrderType::delivery;
             a.deliveryBy = QStringLiteral("yusuf");
         },
         {"DELIVERY", "Delivery By: yusuf"}, {}},
        {"driver named on a dine-in order", [](ReceiptArgs &a) { a.deliveryBy = QStringLiteral("yusuf"); }, {},
         {"Delivery By: "}},
        {"delivery without driver",
         [](ReceiptArgs &a) {
             a.orderType = OrderType::delivery;
             a.deliveryBy = QString();
         },
         {}, {"Delivery By: "}},
        {"no customer, no cashier",
         [](ReceiptArgs &a) {
             a.customerName = QString();
             a.cashier.reset();
         },
         {"Cashier: N/A"}, {"Customer: "}},
        {"payment method shown", [](ReceiptArgs &) {}, {"Payment Method: cash"}, {},
         [](ReceiptTest &t) { t.setSetting("licenseShowPayMethod", kevra::Value(true)); }},
        {"payment method switch on, none given", [](ReceiptArgs &a) { a.options.paymentMethod.reset(); },
         {"Payment Method: N/A"}, {},
         [](ReceiptTest &t) { t.setSetting("licenseShowPayMethod", kevra::Value(true)); }},
        {"no terminal number", [](ReceiptArgs &) {}, {"POS ID: P00\n"}, {"POS ID: P000"},
         [](ReceiptTest &t) { t.removeSetting("licenseId"); }},
        {"footer", [](ReceiptArgs &) {}, {"Thanks!"}, {},
         [](ReceiptTest &t) { t.setSetting("licenseFooterText", kevra::Value(QStringLiteral("Thanks!"))); }},
    };
    for (const LinesCase &c : cases) {
        // The baseline is put back before each case so a setting changed by an earlier case never
        // leaks into a later one; the case's own hook runs afterwards to override it.
        setSetting("licenseShowPayMethod", kevra::Value(false));
        setSetting("licenseId", kevra::Value(int64_t(7)));
        removeSetting("licenseFooterText");
        if (c.settings) c.settings(*this);
        ReceiptArgs args;
        c.change(args);
        const Bytes bytes = printReceipt(args);
        for (const QString &text : c.present) EXPECT_TRUE(contains(bytes, text)) << c.name << ": " << text.toStdString();
        for (const QString &text : c.absent) EXPECT_FALSE(contains(bytes, text)) << c.name << ": " << text.toStdString();
    }
}

TEST_F(ReceiptTest, DuplicateMarkSitsBetweenTheTaxHeaderAndTheHeading) {
    ReceiptArgs args;
    args.options.duplicate = true;
    const Bytes bytes = printReceipt(args);
    const long mark = indexOf(bytes, latin1("[DUPLICATE]"));
    const long heading = indexOf(bytes, latin1("DINE-IN"));
    ASSERT_GE(mark, 0);
    EXPECT_LT(mark, heading);
    // Both image sections come before the mark; nothing rendered sits between mark and heading.
    EXPECT_EQ(indexOf(bytes, bytesOf("1B 2A 21"), mark), indexOf(bytes, bytesOf("1B 2A 21"), heading));
    EXPECT_GE(indexOf(bytes, bytesOf("0A 1B 32 0A")), 0);
    EXPECT_LT(indexOf(bytes, bytesOf("0A 1B 32 0A")), mark);
}

TEST_F(ReceiptTest, BarcodeOfTheBillNumber) {
    setSetting("licenseShowBarcode", kevra::Value(true));
    ReceiptArgs args;
    args.billNo = QStringLiteral("INV-1007");
    // Only the digits after "INV-" are printed as the barcode data; a prefix with no digits or in
    // lowercase makes the build throw, with the exact messages below.
    EXPECT_GE(indexOf(printReceipt(args), bytesOf("1D 48 02 1D 6B 04 '1007' 00")), 0);

    const std::vector<std::pair<QString, const char *>> bad = {
        {QStringLiteral("INV-"), "Barcode: Wrong data range"},
        {QStringLiteral("inv-12"), "Barcode: Data is not valid"},
    };
    for (const auto &[billNo, message] : bad) {
        args.billNo = billNo;
        try {
            printReceipt(args);
            // Reached only when the bad bill number printed without throwing.
            ADD_FAILURE() << billNo.toStdString() << ": printed";
        } catch (const EscPosError &e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST_F(ReceiptTest, AWrongKindOfSettingFailsTheReceipt) {
    // An integer where the store name should be a string makes the whole receipt fail.
    setSetting("branchName", kevra::Value(int64_t(5)));
    EXPECT_ANY_THROW(printReceipt({}));
    // Nothing of the failed build was kept: the next good one renders every section.
    setSetting("branchName", kevra::Value(QStringLiteral("Corner Cafe")));
    int renders = 0;
    // The counter captures renders by reference and stays installed until TearDown removes it;
    // five renders on the next print show the failed build left no cached section behind.
    setSectionRenderObserver([&](const QString &) { ++renders; });
    printReceipt({});
    EXPECT_EQ(renders, 5); // three fixed sections, the totals and the Arabic item row
}

struct ItemCase {
    const char *name;
    BillItemModel item;
    const char *expected;
};

TEST_F(ReceiptTest, ItemRows) {
    // Columns on 80 mm: the name at 0, unit price at 335 (4F 01), quantity at 431 (AF 01), the
    // amount right-aligned before 575.
    const std::vector<ItemCase> cases = {
        {"option with a price", receiptLine("Tea", 10, 0.5, 2, 0, {{"Extra", 1.5}}),
         "1B 24 00 00 1C 2E 'Tea' 1B 24 4F 01 1C 2E '10.5' 1B 24 AF 01 1C 2E '2' 1B 24 22 02 1B 61 32 1C 2E '24' 0A"
         "1B 24 00 00 1B 61 30 1C 2E '  (Extra +1.50)' 0A"},
        {"free option and a fractional quantity", receiptLine("Soup", 6, 0.3, 1.5, 0, {{"No onion", 0}}),
         "1B 24 00 00 1C 2E 'Soup' 1B 24 4F 01 1C 2E '6.3' 1B 24 AF 01 1C 2E '1.5' 1B 24 0A 02 1B 61 32 1C 2E '9.45' 0A"
         "1B 24 00 00 1B 61 30 1C 2E '  (No onion)' 0A"},
        {"line discount", receiptLine("Cake", 12, 0.6, 2, 4),
         "1B 24 00 00 1C 2E 'Cake' 1B 24 4F 01 1C 2E '12.6' 1B 24 AF 01 1C 2E '2' 1B 24 0A 02 1B 61 32 1C 2E '21.2' 0A"},
    };
    for (const ItemCase &c : cases) {
        // A new builder per case so no state from an earlier row carries into the next.
        EscPosBuilder b(PaperSize::mm80);
        // Both sides go through listing so a failure shows a readable line-by-line difference
        // rather than raw bytes.
        EXPECT_EQ(listing(singleRowItem(b, c.item)), listing(bytesOf(c.expected))) << c.name;
    }
}

TEST_F(ReceiptTest, LongNameContinuesInItsColumnOn58mm) {
    EscPosBuilder b(PaperSize::mm58);
    const Bytes bytes = singleRowItem(b, receiptLine("Chicken Shawarma Plate", 18, 0.9, 1));
    // 18 bytes fit the name column; the rest goes below it with the other columns empty.
    EXPECT_GE(indexOf(bytes, latin1("Chicken Shawarma P")), 0);
    // The continuation row restates every column position (0xDF, 0x11F, 0x17A) with empty text, so
    // the next row starts from a known state.
    EXPECT_GE(indexOf(bytes, bytesOf("0A 1B 24 00 00 1B 61 30 1C 2E 'late' 1B 24 DF 00 1C 2E 1B 24 1F 01 1C 2E "
                                     "1B 24 7A 01 1B 61 32 1C 2E 0A")),
              0)
        << listing(bytes);
}

TEST_F(ReceiptTest, ArabicNamesPrintAsPictureRows) {
    EscPosBuilder b(PaperSize::mm80);
    const Bytes row = singleRowItem(b, receiptLine(QStringLiteral("شاي كرك"), 2, 0.1, 3));
    // A band as wide as the 80 mm paper (0x240 = 576 dots) marks the row as a picture.
    ASSERT_GE(indexOf(row, bytesOf("1B 2A 21 40 02")), 0);
    // 6.3 is (2 + 0.1) × 3, the amount this row would show as text.
    EXPECT_FALSE(contains(row, "6.3")); // the whole row is in the picture, not as text
    const QImage picture = bandsToImage(row);
    // Ink in the name column and at the amount's place, none in the gap after the name column.
    EXPECT_GE(inkColumns(picture, 0, 330).first, 0);
    EXPECT_GE(inkColumns(picture, 480, 576).first, 0);
    EXPECT_LE(inkColumns(picture, 480, 576).second, 570);
    // The picture leaves the printer centred: the next text line restates every field.
    EXPECT_EQ(b.textLine("x"), bytesOf("1B 24 00 00 1B 61 30 1B 45 00 1B 2D 00 1D 21 00 1C 2E 'x' 0A"));

    // A sale whose names are all Arabic still prints, each of those lines as a picture.
    ReceiptArgs args;
    args.cashier = QStringLiteral("أمل");
    args.customerName = QStringLiteral("محمد علي");
    args.items = {receiptLine(QStringLiteral("كبسة دجاج"), 20, 1, 1)};
    setSetting("licenseFooterText", kevra::Value(QStringLiteral("شكرا لزيارتكم")));
    const Bytes bytes = printReceipt(args);
    // With Arabic names the labelled customer and cashier lines no longer appear as Latin-1 text,
    // while the vendor address line still does.
    EXPECT_FALSE(contains(bytes, "Customer: "));
    EXPECT_FALSE(contains(bytes, "Cashier: "));
    EXPECT_TRUE(contains(bytes, vendorAddressLine()));
}

TEST_F(ReceiptTest, CenterTextIsAnEmptyTwelfthAndTheCentredText) {
    EscPosBuilder b(PaperSize::mm80);
    // The centred text is preceded by an empty text at position 0 before the move to the centre
    // column at 0x10B.
    EXPECT_EQ(centerText(b, "DINE-IN", {.bold = true, .underline = true}),
              bytesOf("1B 24 00 00 1C 2E 1B 24 0B 01 1B 61 31 1B 45 01 1B 2D 01 1C 2E 'DINE-IN' 0A"));
}

} // namespace
} // namespace tillora::test
