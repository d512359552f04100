// Bill records: the line and bill maps, their enumerations, totals and the bill store.
#include <ctime>
#include <functional>
#include <set>

#include <QRegularExpression>

#include "core_test_support.h"
#include "db/bill_db.h"
#include "db/open_boxes.h"
#include "record_samples.h"
#include "kevra/error.h"
#include "models/bill_model.h"
#include "utils/date_text.h"
#include "utils/format_error.h"
#include "utils/ulid.h"

using namespace tillora;
using namespace tillora::test;

namespace {

using BillRecordsTest = CoreTest;



// The smallest bill map that can be read.
Map minimalBill() {
    // Only id, billNo and createdAt are set. Every other bill key falls back to a default, and the
    // store tests show that a bill without createdAt cannot be read.
    Map m;
    m.insert(Value("id"), Value("01J8Z3QX7M5K2N4P6R8T0V2W4Y"));
    m.insert(Value("billNo"), Value("1000421000"));
    m.insert(Value("createdAt"), Value("2025-03-07T09:05:02.041"));
    return m;
}

// A line needs id, name, productId and price; the failure table shows that dropping any of them
// throws RecordError. The price is an integer on purpose, since reading must accept it as a
// double.
Map minimalLine() {
    Map m;
    m.insert(Value("id"), Value("[#0a3f1]"));
    m.insert(Value("name"), Value("Tea"));
    m.insert(Value("productId"), Value("p1"));
    m.insert(Value("price"), Value(10));
    return m;
}

// The map is taken by value and a copy is returned with one key set or replaced, so the base maps
// stay the same across cases.
Map with(Map m, const char *key, const Value &v) {
    m.insert(Value(key), v);
    return m;
}

// Returns a copy with the key removed, leaving the caller's map untouched.
Map without(Map m, const char *key) {
    m.remove(Value(key));
    return m;
}

} // namespace

// ---- Enumerations ----------------------------------------------------------------------------------

TEST(BillEnums, NamesAndTextForms) {
    // valueName gives the bare stored name, while toString adds the enumeration name as a prefix.
    // Both lists follow the order of kPaymentMethods.
    QStringList names, texts;
    for (PaymentMethod p : kPaymentMethods) names << valueName(p), texts << toString(p);
    EXPECT_EQ(names, QStringList({"cash", "card", "online", "other"}));
    EXPECT_EQ(texts, QStringList({"PaymentMethod.cash", "PaymentMethod.card", "PaymentMethod.online",
                                  "PaymentMethod.other"}));
    names.clear(), texts.clear();
    for (DeliveryType d : kDeliveryTypes) names << valueName(d), texts << toString(d);
    EXPECT_EQ(names, QStringList({"delivery", "pickup", "inShop"}));
    EXPECT_EQ(texts, QStringList({"DeliveryType.delivery", "DeliveryType.pickup", "DeliveryType.inShop"}));
    // inShop's numeric value is fixed at 2.
    EXPECT_EQ(static_cast<int>(DeliveryType::inShop), 2);
}

TEST(BillEnums, ReadingByNameFallsBack) {
    // Each bare stored name reads back to its own value.
    for (PaymentMethod p : kPaymentMethods) EXPECT_EQ(paymentMethodFromStored(Value(valueName(p))), p);
    for (DeliveryType d : kDeliveryTypes) EXPECT_EQ(deliveryTypeFromStored(Value(valueName(d))), d);
    // Only an exact bare name is recognised. Null, unknown text, another letter case, the prefixed
    // toString form, numbers and bools all fall back to cash, and delivery types fall back to
    // inShop in the same way.
    for (const Value &v : {Value(), Value("bitcoin"), Value("Cash"), Value("PaymentMethod.card"), Value(1),
                           Value(true)})
        EXPECT_EQ(paymentMethodFromStored(v), PaymentMethod::cash) << v.debugString().toStdString();
    for (const Value &v : {Value(), Value("takeaway"), Value("dineIn"), Value("DeliveryType.pickup"), Value(0)})
        EXPECT_EQ(deliveryTypeFromStored(v), DeliveryType::inShop) << v.debugString().toStdString();
}

// ---- Lines -----------------------------------------------------------------------------------------

TEST(BillItemModelTest, MapHasKeysInOrderAndDoubles) {
    // fullLine comes from the record samples. Its map lists keys in a fixed order and writes every
    // amount as a double, even when the amount is whole.
    const Map m = fullLine().toMap();
    EXPECT_EQ(keysOf(m), QStringList({"id", "name", "productId", "barcode", "price", "unitTax", "quantity", "unit",
                                      "discount", "kotOptions"}));
    for (const char *key : {"price", "unitTax", "quantity", "discount"}) {
        EXPECT_TRUE(m.value(key).isDouble()) << key;
    }
    EXPECT_EQ(m.value("price"), Value(10.0));
    const Map options = m.value("kotOptions").toMap();
    EXPECT_EQ(keysOf(options), QStringList({"Extra cheese", "Large"}));
    EXPECT_EQ(options.value("Extra cheese"), Value(2.0));
    // KOT option prices are written as doubles as well.
    EXPECT_TRUE(options.value("Large").isDouble());
    // Reading the written map gives back a line equal to the one written.
    EXPECT_EQ(BillItemModel::fromMap(m), fullLine());
}

TEST(BillItemModelTest, MinimalMapGivesDefaults) {
    const BillItemModel line = BillItemModel::fromMap(minimalLine());
    EXPECT_EQ(line.id, "[#0a3f1]");
    EXPECT_EQ(line.name, "Tea");
    EXPECT_EQ(line.productId, "p1");
    EXPECT_EQ(line.barcode, "");
    // The integer price 10 from minimalLine is read as 10.0.
    EXPECT_EQ(line.price, 10.0); // an integer is taken as a double
    EXPECT_EQ(line.unitTax, 0.0);
    EXPECT_EQ(line.quantity, 1.0);
    EXPECT_EQ(line.unit, "pc");
    EXPECT_EQ(line.discount, 0.0);
    EXPECT_TRUE(line.kotOptions.empty());
    EXPECT_TRUE(line.toMap().value("price").isDouble());

    // None reads like absent.
    Map nulls = minimalLine();
    // The legacy "tax" key is included, and a null under it is ignored too.
    for (const char *key : {"barcode", "unitTax", "tax", "quantity", "unit", "discount", "kotOptions"})
        nulls.insert(Value(key), Value());
    EXPECT_EQ(BillItemModel::fromMap(nulls), line);

    // Integers are accepted wherever a number is said.
    Map ints = minimalLine();
    ints.insert(Value("unitTax"), Value(1));
    ints.insert(Value("quantity"), Value(3));
    ints.insert(Value("discount"), Value(2));
    const BillItemModel fromInts = BillItemModel::fromMap(ints);
    EXPECT_EQ(fromInts.unitTax, 1.0);
    EXPECT_EQ(fromInts.quantity, 3.0);
    EXPECT_EQ(fromInts.discount, 2.0);
}

TEST(BillItemModelTest, LegacyTaxKey) {
    EXPECT_EQ(BillItemModel::fromMap(with(minimalLine(), "tax", Value(0.75))).unitTax, 0.75);
    EXPECT_EQ(BillItemModel::fromMap(with(minimalLine(), "tax", Value(2))).unitTax, 2.0);
    // When both keys are present, a non-null unitTax wins over tax; a null unitTax lets tax
    // through.
    EXPECT_EQ(BillItemModel::fromMap(with(with(minimalLine(), "unitTax", Value(0.5)), "tax", Value(0.75))).unitTax,
              0.5);
    EXPECT_EQ(BillItemModel::fromMap(with(with(minimalLine(), "unitTax", Value()), "tax", Value(0.75))).unitTax,
              0.75);
    EXPECT_EQ(BillItemModel::fromMap(with(minimalLine(), "tax", Value())).unitTax, 0.0);
    // What is written back is always "unitTax".
    const Map written = BillItemModel::fromMap(with(minimalLine(), "tax", Value(0.75))).toMap();
    EXPECT_FALSE(written.contains("tax"));
    EXPECT_EQ(written.value("unitTax"), Value(0.75));
}

TEST(BillItemModelTest, Totals) {
    BillItemModel line = BillItemModel::fromMap(minimalLine());
    line.quantity = 2.0;
    line.discount = 3.0;
    line.kotOptions = {{"Extra shot", 1.5}};
    EXPECT_EQ(line.kotOptionsTotal(), 1.5);
    // subtotal = (price 10 + options 1.5) × quantity 2 = 23. totalAfterDiscount subtracts the line
    // discount of 3 once, giving 20.
    EXPECT_EQ(line.subtotal(), 23.0);
    EXPECT_EQ(line.totalAfterDiscount(), 20.0);
    line.kotOptions = {{"a", 0.1}, {"b", 0.2}};
    // 0.1 + 0.2 is not exactly 0.3 in doubles, so the expected value is that same sum rather than
    // a literal.
    EXPECT_EQ(line.kotOptionsTotal(), 0.1 + 0.2); // doubles, summed in order from 0.0
    line.kotOptions.clear();
    EXPECT_EQ(line.kotOptionsTotal(), 0.0);
    // Without options: 10 × 2 = 20.
    EXPECT_EQ(line.subtotal(), 20.0);
}

TEST(BillItemModelTest, FromProductMakesANewLine) {
    const BillItemModel line = BillItemModel::fromProduct({.barcode = "123",
                                                           .name = "Tea",
                                                           .productId = "p1",
                                                           .unit = "cup",
                                                           .price = 2.0,
                                                           .quantity = 3.0,
                                                           .unitTax = 0.1});
    // A token is "[#", five lowercase hex digits and "]".
    EXPECT_TRUE(QRegularExpression("^\\[#[0-9a-f]{5}\\]$").match(line.id).hasMatch()) << line.id.toStdString();
    EXPECT_EQ(line.barcode, "123");
    EXPECT_EQ(line.name, "Tea");
    EXPECT_EQ(line.productId, "p1");
    EXPECT_EQ(line.unit, "cup");
    EXPECT_EQ(line.price, 2.0);
    EXPECT_EQ(line.quantity, 3.0);
    EXPECT_EQ(line.unitTax, 0.1);
    // fromProduct takes no discount or options, so both start empty.
    EXPECT_EQ(line.discount, 0.0);
    EXPECT_TRUE(line.kotOptions.empty());
}

TEST(BillItemModelTest, LineTokensDifferWithinACart) {
    std::set<QString> tokens;
    const QRegularExpression form("^\\[#[0-9a-f]{5}\\]$");
    // 20000 tokens made in one run must all have the same form and all be distinct.
    for (int i = 0; i < 20000; ++i) {
        const QString token = newLineToken();
        ASSERT_TRUE(form.match(token).hasMatch()) << token.toStdString();
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 20000u);
}

TEST(BillItemModelTest, CopyWithChangesOnlyItsFields) {
    const BillItemModel line = fullLine();
    // A copy with an empty Changes equals the original.
    const BillItemModel same = line.copyWith(BillItemModel::Changes{});
    EXPECT_EQ(same, line);
    const BillItemModel changed =
        line.copyWith({.kotOptions = KotOptions{{"Oat milk", 0.5}}, .price = 4.0, .quantity = 5.0, .unitTax = 0.2});
    EXPECT_EQ(changed.id, line.id);
    EXPECT_EQ(changed.name, line.name);
    EXPECT_EQ(changed.productId, line.productId);
    EXPECT_EQ(changed.barcode, line.barcode);
    EXPECT_EQ(changed.unit, line.unit);
    EXPECT_EQ(changed.discount, line.discount);
    EXPECT_EQ(changed.price, 4.0);
    EXPECT_EQ(changed.quantity, 5.0);
    EXPECT_EQ(changed.unitTax, 0.2);
    EXPECT_EQ(changed.kotOptions, (KotOptions{{"Oat milk", 0.5}}));
    EXPECT_EQ(line.kotOptions, fullLine().kotOptions); // the original keeps its map
    // Fields left out of Changes keep their values.
    EXPECT_EQ(line.copyWith({.quantity = 7.0}).price, line.price);
}

// ---- Bills -----------------------------------------------------------------------------------------

TEST(BillModelTest, MapHasEveryKeyInOrder) {
    const Map m = fullBill().toMap();
    EXPECT_EQ(keysOf(m), QStringList({"id", "billNo", "customerId", "customerName", "items", "createdAt",
                                      "isFinalized", "paymentMethod", "deliveryType", "paidAmount", "tenderAmount",
                                      "discountOverall", "notes", "cashierId", "storeId", "deliveryPersonId"}));
    // fullBill carries a microsecond part, which is written as six fractional digits.
    EXPECT_EQ(m.value("createdAt"), Value("2025-03-07T09:05:02.041123"));
    EXPECT_EQ(m.value("paymentMethod"), Value("card"));
    EXPECT_EQ(m.value("deliveryType"), Value("pickup"));
    for (const char *key : {"paidAmount", "tenderAmount", "discountOverall"}) EXPECT_TRUE(m.value(key).isDouble()) << key;
    EXPECT_EQ(m.value("paidAmount"), Value(50.0));
    EXPECT_EQ(m.value("items").listSize(), 2u);
    EXPECT_EQ(BillModel::fromMap(m), fullBill());

    BillModel noneBill = fullBill();
    noneBill.customerId.reset();
    noneBill.customerName.reset();
    noneBill.cashierId.reset();
    noneBill.storeId.reset();
    noneBill.deliveryPersonId.reset();
    // With createdAtMicrosecond at 0, the time is written with only three fractional digits.
    noneBill.createdAtMicrosecond = 0;
    const Map n = noneBill.toMap();
    EXPECT_EQ(n.size(), 16u); // none values are written too
    // Each absent optional is written as an explicit null, not left out.
    for (const char *key : {"customerId", "customerName", "cashierId", "storeId", "deliveryPersonId"}) {
        ASSERT_TRUE(n.contains(key)) << key;
        EXPECT_TRUE(n.value(key).isNull()) << key;
    }
    EXPECT_EQ(n.value("createdAt"), Value("2025-03-07T09:05:02.041"));
    EXPECT_EQ(BillModel::fromMap(n), noneBill);
}

TEST(BillModelTest, MinimalMapGivesDefaults) {
    const BillModel bill = BillModel::fromMap(minimalBill());
    EXPECT_EQ(bill.id, "01J8Z3QX7M5K2N4P6R8T0V2W4Y");
    EXPECT_EQ(bill.billNo, "1000421000");
    EXPECT_FALSE(bill.customerId);
    EXPECT_FALSE(bill.customerName);
    EXPECT_TRUE(bill.items.empty());
    // The time is read as local time, with ".041" becoming 41 milliseconds.
    EXPECT_EQ(bill.createdAt, QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2, 41)));
    EXPECT_EQ(bill.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(bill.createdAtMicrosecond, 0);
    EXPECT_FALSE(bill.isFinalized);
    EXPECT_EQ(bill.paymentMethod, PaymentMethod::cash);
    EXPECT_EQ(bill.deliveryType, DeliveryType::inShop);
    EXPECT_EQ(bill.paidAmount, 0.0);
    EXPECT_EQ(bill.tenderAmount, 0.0);
    EXPECT_EQ(bill.discountOverall, 0.0);
    EXPECT_EQ(bill.notes, "");
    EXPECT_FALSE(bill.cashierId);
    EXPECT_FALSE(bill.storeId);
    EXPECT_FALSE(bill.deliveryPersonId);
    // With no items, every total is 0.
    EXPECT_EQ(bill.subtotal(), 0.0);
    EXPECT_EQ(bill.totalTax(), 0.0);
    EXPECT_EQ(bill.totalDiscount(), 0.0);

    // A null under each optional key reads the same as an absent key.
    Map nulls = minimalBill();
    for (const char *key : {"customerId", "customerName", "items", "isFinalized", "paymentMethod", "deliveryType",
                            "paidAmount", "tenderAmount", "discountOverall", "notes", "cashierId", "storeId",
                            "deliveryPersonId"})
        nulls.insert(Value(key), Value());
    EXPECT_EQ(BillModel::fromMap(nulls), bill);

    // Integer amounts are read as doubles and written back as doubles.
    Map ints = minimalBill();
    ints.insert(Value("paidAmount"), Value(12));
    ints.insert(Value("tenderAmount"), Value(20));
    ints.insert(Value("discountOverall"), Value(1));
    const BillModel fromInts = BillModel::fromMap(ints);
    EXPECT_EQ(fromInts.paidAmount, 12.0);
    EXPECT_EQ(fromInts.tenderAmount, 20.0);
    EXPECT_EQ(fromInts.discountOverall, 1.0);
    EXPECT_TRUE(fromInts.toMap().value("paidAmount").isDouble());
}

TEST(BillModelTest, EnumerationsReadByName) {
    EXPECT_EQ(BillModel::fromMap(with(minimalBill(), "paymentMethod", Value("online"))).paymentMethod,
              PaymentMethod::online);
    EXPECT_EQ(BillModel::fromMap(with(minimalBill(), "paymentMethod", Value("crypto"))).paymentMethod,
              PaymentMethod::cash);
    // A number under paymentMethod is not taken as an index; it falls back to cash.
    EXPECT_EQ(BillModel::fromMap(with(minimalBill(), "paymentMethod", Value(2))).paymentMethod, PaymentMethod::cash);
    EXPECT_EQ(BillModel::fromMap(with(minimalBill(), "deliveryType", Value("delivery"))).deliveryType,
              DeliveryType::delivery);
    EXPECT_EQ(BillModel::fromMap(with(minimalBill(), "deliveryType", Value("takeaway"))).deliveryType,
              DeliveryType::inShop);
}

TEST(BillModelTest, CreatedAtText) {
    // Written as local time; other ISO-8601 forms are read.
    const QDateTime local(QDate(2025, 1, 2), QTime(3, 4, 5, 6));
    BillModel bill = BillModel::fromMap(minimalBill());
    bill.createdAt = local;
    EXPECT_EQ(bill.toMap().value("createdAt"), Value("2025-01-02T03:04:05.006"));
    // A UTC time is written as the same local clock reading, so the text matches the local one.
    bill.createdAt = local.toUTC();
    EXPECT_EQ(bill.toMap().value("createdAt"), Value("2025-01-02T03:04:05.006"));

    // A space in place of "T", and no fraction, are both accepted.
    const BillModel spaced = BillModel::fromMap(with(minimalBill(), "createdAt", Value("2025-01-02 03:04:05")));
    EXPECT_EQ(spaced.createdAt, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    // Six fractional digits are split: "006" becomes the milliseconds of createdAt, and the last
    // three, 007, go into createdAtMicrosecond.
    const BillModel micro = BillModel::fromMap(with(minimalBill(), "createdAt", Value("2025-01-02T03:04:05.006007")));
    EXPECT_EQ(micro.createdAt, local);
    EXPECT_EQ(micro.createdAtMicrosecond, 7);
    // A trailing "Z" gives a UTC time. Its written text is compared with what dateTimeToText gives
    // for that same time.
    const BillModel zoned = BillModel::fromMap(with(minimalBill(), "createdAt", Value("2025-01-02T03:04:05.006Z")));
    EXPECT_EQ(zoned.createdAt, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
    EXPECT_EQ(zoned.toMap().value("createdAt"),
              Value(dateTimeToText(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC))));
}

TEST(BillModelTest, Totals) {
    BillModel bill = BillModel::fromMap(minimalBill());
    BillItemModel a = BillItemModel::fromMap(minimalLine());
    a.unitTax = 0.5;
    a.quantity = 2.0;
    a.discount = 1.0;
    BillItemModel b = BillItemModel::fromMap(minimalLine());
    b.price = 4.0;
    b.unitTax = 1.0;
    b.quantity = 1.0;
    bill.items = {a, b};
    bill.discountOverall = 2.5;
    // totalTax = 0.5 × 2 + 1.0 × 1 = 2. subtotal = 10 × 2 + 4 × 1 = 24. totalDiscount = the line
    // discount 1 plus discountOverall 2.5 = 3.5.
    EXPECT_EQ(bill.totalTax(), 2.0);
    EXPECT_EQ(bill.subtotal(), 24.0);
    EXPECT_EQ(bill.totalDiscount(), 3.5);
    // KOT options raise the subtotal but carry no tax.
    bill.items[0].kotOptions = {{"Extra", 1.5}};
    EXPECT_EQ(bill.totalTax(), 2.0);
    // The options add 1.5 to line a's unit price: (10 + 1.5) × 2 + 4 = 27, while the tax stays at
    // 2.
    EXPECT_EQ(bill.subtotal(), 27.0);
}

TEST(BillModelTest, CreateMakesANewBill) {
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 30, 15, 250));
    // The fixed clock sets the creation time, and also the time inside the id.
    ScopedFixedClock clock(now);
    const BillItemModel line = fullLine();
    const BillModel bill = BillModel::create({.billNo = "1000011000",
                                              .cashierId = "staff-1",
                                              .customerId = std::nullopt,
                                              .customerName = std::nullopt,
                                              .deliveryPersonId = std::nullopt,
                                              .deliveryType = DeliveryType::delivery,
                                              .discountOverall = 1.0,
                                              .items = {line},
                                              .paidAmount = 30.0,
                                              .paymentMethod = PaymentMethod::online,
                                              .tenderAmount = 40.0});
    // The id has 26 characters, and the time ulidTime reads from it equals the fixed clock's
    // milliseconds.
    EXPECT_EQ(bill.id.size(), 26);
    EXPECT_EQ(ulidTime(bill.id), now.toMSecsSinceEpoch());
    EXPECT_EQ(bill.createdAt, now);
    EXPECT_EQ(bill.createdAtMicrosecond, 0);
    EXPECT_FALSE(bill.isFinalized);
    EXPECT_FALSE(bill.storeId);
    EXPECT_EQ(bill.notes, "");
    EXPECT_EQ(bill.billNo, "1000011000");
    EXPECT_EQ(bill.cashierId, QString("staff-1"));
    EXPECT_FALSE(bill.customerId);
    EXPECT_EQ(bill.items, std::vector<BillItemModel>{line});
    EXPECT_EQ(bill.paymentMethod, PaymentMethod::online);
    EXPECT_EQ(bill.deliveryType, DeliveryType::delivery);
    EXPECT_EQ(bill.paidAmount, 30.0);
    EXPECT_EQ(bill.tenderAmount, 40.0);
    EXPECT_EQ(bill.discountOverall, 1.0);

    const Map m = bill.toMap();
    ASSERT_TRUE(m.contains("storeId"));
    EXPECT_TRUE(m.value("storeId").isNull());
    EXPECT_EQ(m.value("isFinalized"), Value(false));
    // The fixed 250 ms is written as ".250".
    EXPECT_EQ(m.value("createdAt"), Value("2025-06-01T12:30:15.250"));

    const BillModel other = BillModel::create({.billNo = "1000011001",
                                               .cashierId = std::nullopt,
                                               .customerId = "c1",
                                               .customerName = "Omar",
                                               .deliveryPersonId = "d1",
                                               .deliveryType = DeliveryType::inShop,
                                               .discountOverall = 0.0,
                                               .items = {},
                                               .paidAmount = 0.0,
                                               .paymentMethod = PaymentMethod::cash,
                                               .tenderAmount = 0.0,
                                               .notes = "gift"});
    // A second bill made under the same fixed clock still gets a different id.
    EXPECT_NE(other.id, bill.id);
    EXPECT_EQ(other.notes, "gift");
    EXPECT_EQ(other.deliveryPersonId, QString("d1"));
}

// ---- Failing reads ---------------------------------------------------------------------------------

TEST(BillRecordsFailures, ReadsThatFail) {
    enum class Fails { Record, Format };
    struct Case {
        const char *what;
        Map map;
        bool isLine; // read as a line, else as a bill
        Fails fails = Fails::Record;
    };
    Map intKeyedOptions;
    intKeyedOptions.insert(Value(1), Value(0.5));
    Map intPricedOptions;
    intPricedOptions.insert(Value("Large"), Value(1));
    Map textPricedOptions;
    textPricedOptions.insert(Value("Large"), Value("1.0"));

    // Wrong kinds are not converted. Numeric-looking text, an integer barcode and integer option
    // prices all fail, even though an integer price on the line itself reads.
    const std::vector<Case> cases = {
        // lines
        {"line: id missing", without(minimalLine(), "id"), true},
        {"line: id null", with(minimalLine(), "id", Value()), true},
        {"line: id an integer", with(minimalLine(), "id", Value(7)), true},
        {"line: name missing", without(minimalLine(), "name"), true},
        {"line: name a bool", with(minimalLine(), "name", Value(true)), true},
        {"line: productId missing", without(minimalLine(), "productId"), true},
        {"line: productId an integer", with(minimalLine(), "productId", Value(42)), true},
        {"line: price missing", without(minimalLine(), "price"), true},
        {"line: price null", with(minimalLine(), "price", Value()), true},
        {"line: price a text", with(minimalLine(), "price", Value("10")), true},
        {"line: barcode an integer", with(minimalLine(), "barcode", Value(6291041500213LL)), true},
        {"line: unitTax a text", with(minimalLine(), "unitTax", Value("0.5")), true},
        {"line: legacy tax a text", with(minimalLine(), "tax", Value("0.5")), true},
        {"line: quantity a text", with(minimalLine(), "quantity", Value("2")), true},
        {"line: unit an integer", with(minimalLine(), "unit", Value(1)), true},
        {"line: discount a bool", with(minimalLine(), "discount", Value(false)), true},
        {"line: kotOptions a list", with(minimalLine(), "kotOptions", Value::list({Value("Large")})), true},
        {"line: kotOptions a text", with(minimalLine(), "kotOptions", Value("Large")), true},
        {"line: kotOptions key an integer", with(minimalLine(), "kotOptions", Value(intKeyedOptions)), true},
        {"line: kotOptions value an integer", with(minimalLine(), "kotOptions", Value(intPricedOptions)), true},
        {"line: kotOptions value a text", with(minimalLine(), "kotOptions", Value(textPricedOptions)), true},
        // bills: the wrong kinds of a bill's fields are in the record contract's table; here the texts
        // that are no time
        {"bill: createdAt no date", with(minimalBill(), "createdAt", Value("yesterday")), false, Fails::Format},
        {"bill: createdAt month 13", with(minimalBill(), "createdAt", Value("2025-13-01T00:00:00.000")), false,
         Fails::Format},
        {"bill: createdAt empty", with(minimalBill(), "createdAt", Value("")), false, Fails::Format},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda throws away the result; only whether the read throws, and with which type,
        // matters.
        auto read = [&c] {
            if (c.isLine)
                BillItemModel::fromMap(c.map);
            else
                BillModel::fromMap(c.map);
        };
        // A field of the wrong kind, or a missing one, throws RecordError. Text under createdAt
        // that is not a valid time throws FormatError.
        if (c.fails == Fails::Record)
            EXPECT_THROW(read(), RecordError);
        else
            EXPECT_THROW(read(), FormatError);
    }
    // The bases themselves read.
    EXPECT_NO_THROW(BillItemModel::fromMap(minimalLine()));
    EXPECT_NO_THROW(BillModel::fromMap(minimalBill()));
}

// ---- The bill store --------------------------------------------------------------------------------

using BillDBTest = BillRecordsTest;

TEST_F(BillDBTest, FullBillRoundTripThroughTheFile) {
    const BillModel bill = fullBill();
    wait(BillDB::saveBill(bill));
    // The box holds exactly the map that toMap produces.
    EXPECT_EQ(DB::bills().get(bill.id), Value(bill.toMap()));

    // The boxes are reopened, so the next read comes from what was stored and not from the first
    // handle.
    reopenBoxes();
    const Value stored = DB::bills().get(bill.id);
    ASSERT_TRUE(stored.isMap());
    const Map m = stored.toMap();
    EXPECT_EQ(keysOf(m), keysOf(bill.toMap()));
    // Whole-valued amounts come back as doubles.
    EXPECT_TRUE(m.value("paidAmount").isDouble());
    EXPECT_EQ(m.value("paidAmount"), Value(50.0));
    const Map line = m.value("items").toList().at(0).toMap();
    for (const char *key : {"price", "unitTax", "quantity", "discount"}) EXPECT_TRUE(line.value(key).isDouble()) << key;
    EXPECT_EQ(line.value("price"), Value(10.0));
    EXPECT_TRUE(line.value("kotOptions").toMap().value("Large").isDouble());

    // BillMap pairs each key with its bill: at gives the pair by position, value gives the bill by
    // key as an optional, and find gives access to it in place.
    const BillMap all = BillDB::getAllBillsAsMap().valueOrThrow();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.at(0).first, bill.id);
    EXPECT_EQ(all.at(0).second, bill);
    EXPECT_EQ(all.value(bill.id), bill);
    EXPECT_EQ(all.find(bill.id)->items.at(0).price, 10.0);
}

TEST_F(BillDBTest, AllBillsInKeyOrder) {
    BillModel first = fullBill();
    first.id = "01J8Z3QX7M5K2N4P6R8T0V2W4A";
    BillModel second = fullBill();
    second.id = "01J8Z3QX7M5K2N4P6R8T0V2W4B";
    // Saved out of order, without waiting: every later read sees each write.
    BillDB::saveBill(second);
    BillDB::saveBill(first);
    // A bill under an integer key (as an older store may hold) comes first, its key as text.
    BillModel legacy = BillModel::fromMap(minimalBill());
    // This put is not waited on, like the saves above.
    DB::bills().put(5, legacy.toMap());

    const BillMap all = BillDB::getAllBillsAsMap().valueOrThrow();
    // Keys come back as text. The integer key comes first, then the ids in key order, with "…4A"
    // before "…4B" whatever the save order was.
    EXPECT_EQ(all.keys(), QStringList({"5", first.id, second.id}));
    EXPECT_EQ(all.value("5"), legacy);
    EXPECT_EQ(all.value(first.id), first);
    // value of a missing key gives an empty optional.
    EXPECT_FALSE(all.value("missing"));
    EXPECT_FALSE(all.contains("missing"));
    EXPECT_EQ(all.values().size(), 3u);
    // Called because the writes above were never waited on.
    settle();
}

TEST_F(BillDBTest, EmptyBoxGivesNoBills) { EXPECT_TRUE(BillDB::getAllBillsAsMap().valueOrThrow().isEmpty()); }

TEST_F(BillDBTest, OneUnreadableBillFailsTheWholeCall) {
    wait(BillDB::saveBill(fullBill()));
    // The list fails with the reason its one unreadable bill gives.
    const auto listFailsAsTheBill = [] {
        const ReadResult<BillMap> all = BillDB::getAllBillsAsMap();
        EXPECT_FALSE(all.ok());
        try {
            BillDB::readBill(DB::bills().get("broken"));
            ADD_FAILURE() << "the broken bill was read";
        } catch (const std::exception &e) {
            // The list's error text equals the message readBill throws for the same stored value.
            EXPECT_EQ(all.error, QString::fromUtf8(e.what()));
        }
    };
    // Each broken form is stored under the same key, replacing the one before. A missing
    // createdAt, a value that is not a map, or a non-text key throws RecordError; an unreadable
    // time text throws FormatError.
    wait(DB::bills().put("broken", without(minimalBill(), "createdAt")));
    listFailsAsTheBill();
    EXPECT_THROW(BillDB::readBill(DB::bills().get("broken")), RecordError);
    wait(DB::bills().put("broken", with(minimalBill(), "createdAt", Value("soon"))));
    listFailsAsTheBill();
    EXPECT_THROW(BillDB::readBill(DB::bills().get("broken")), FormatError);
    wait(DB::bills().put("broken", Value("not a bill")));
    listFailsAsTheBill();
    EXPECT_THROW(BillDB::readBill(DB::bills().get("broken")), RecordError);
    Map intKeyed = minimalBill();
    intKeyed.insert(Value(1), Value("x"));
    wait(DB::bills().put("broken", intKeyed));
    listFailsAsTheBill();
    EXPECT_THROW(BillDB::readBill(DB::bills().get("broken")), RecordError);
}

TEST_F(BillDBTest, ABillWrittenInTheSpringGapReadsAsTheSameClockReadingAfterTheChange) {
    ScopedTimeZone berlin("Europe/Berlin");
    wait(BillDB::saveBill(fullBill()));
    // Written under another zone, or by a tool: Berlin's clocks skip from 02:00 to 03:00 that night.
    wait(DB::bills().put("gap", with(minimalBill(), "createdAt", Value("2025-03-30T02:30:00.000"))));
    const BillMap all = BillDB::getAllBillsAsMap().valueOrThrow();
    ASSERT_EQ(all.values().size(), 2u);
    const std::optional<BillModel> gap = all.value("gap");
    ASSERT_TRUE(gap.has_value());
    // 02:30 does not exist in Berlin that night. The reading moves forward to 03:30 local time,
    // which is 01:30 UTC, and that is also the text written back.
    EXPECT_EQ(gap->createdAt, QDateTime(QDate(2025, 3, 30), QTime(3, 30)));
    EXPECT_EQ(gap->createdAt.toUTC(), QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC));
    EXPECT_EQ(gap->toMap().value("createdAt"), Value("2025-03-30T03:30:00.000"));
}

TEST_F(BillDBTest, SaveBillReportsWriteErrors) {
    // With the bills box closed, the save fails, and the KevraError comes out when its result is
    // waited on.
    wait(DB::bills().close());
    EXPECT_THROW(wait(BillDB::saveBill(fullBill())), kevra::KevraError);
}
