// A record or setting that cannot be read is said where the screen would use it, as "Could not read
// <what>: <reason>", never shown as nothing stored, no one, a missing tab or a default. One case a screen:
// damage one stored value, open the screen, look for the words.
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include <QTest>
#include <QLabel>

#include "components/common/snack_messenger.h"
#include "components/dataselect/pickers.h"
#include "db/bill_db.h"
#include "db/dbs.h"
#include "models/bill_model.h"
#include "screens/billing/billing.h"
#include "screens/credits/credits_page.h"
#include "screens/customers/customers_index.h"
#include "screens/main/index_page.h"
#include "screens/main/splash.h"
#include "screens/more/addons/addons_section.h"
#include "screens/more/more_index.h"
#include "screens/sales/sale_detail.h"
#include "screens/sales/sales_index.h"
#include "screens/tables/table_management.h"
#include "screens/vat_report/vat_report_index.h"
#include "ui_test_support.h"

using namespace tillora;
using kevra::Value;

namespace {

class UnreadableDataTest;

struct Case {
    const char *name; // letters, digits and underscores: it names the test
    std::function<void()> damage;
    std::function<void(UnreadableDataTest *)> open;
    QString said;        // the start of what must be shown
    QString nothingHere; // a text that would pass the failure off as nothing stored; none when empty
};

// A case is named by its screen, in the test list and in a failure.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class UnreadableDataTest : public test::UiTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::queued, window.get(),
                         [this](const QString &m) { messages << m; });
        wait(DB::main().put("licenseShopType", Value("cafe")));
        wait(DB::staffs().put("s1", kevra::Map{{Value("id"), Value("s1")},
                                               {Value("username"), Value("amira")},
                                               {Value("pin"), Value("1")},
                                               {Value("role"), Value("manager")}}));
        wait(DB::main().put("licenseStaffs", Value("s1")));
    }

public:
    void page(QWidget *page) {
        navigator->replaceAll(page);
        settle();
    }
    void pushed(QWidget *page) {
        navigator->push(page);
        settle();
    }
    static void settled() { settle(); }

protected:
    // Every text the user can see now: the labels on screen and the messages shown so far.
    QStringList shownTexts() const {
        QStringList texts = messages;
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        return texts;
    }

    QStringList messages;
};

void damage(kevra::Box &box, const char *key, const Value &value) { kevra::await(box.put(key, value)); }

std::vector<Case> cases() {
    const auto page = [](auto make) { return [make](UnreadableDataTest *t) { t->page(make()); }; };
    const auto badSwitches = [] { damage(DB::main(), "activeAddons", Value("not a map")); };
    const auto retail = [] { damage(DB::main(), "licenseShopType", Value("grocery")); };
    const auto badBill = [] { damage(DB::bills(), "broken", Value("not a bill")); };
    return {
        {"Customers", [] { damage(DB::customers(), "damaged", Value(int64_t(7))); },
         page([] { return new CustomersIndex; }), "Could not read customers: ", "No customers found"},
        {"Credits", [] { damage(DB::customers(), "broken", Value("not a customer")); },
         page([] { return new CreditsPage; }), "Could not read credits: ", ""},
        {"CustomerPicker", [] { damage(DB::customers(), "damaged", Value(int64_t(7))); },
         [](UnreadableDataTest *) {
             selectCustomer([](const CustomerModel &) {});
             UnreadableDataTest::settled();
         }, "Could not read customers: ", ""},
        {"ProductPicker", [] { damage(DB::products(), "damaged", Value(int64_t(7))); },
         [](UnreadableDataTest *) {
             searchProduct([](const Product &) {});
             UnreadableDataTest::settled();
         }, "Could not read products: ", ""},
        {"SalesHistory", badBill, page([] { return new SalesIndex; }), "Could not read the bills: ", ""},
        {"VatReport", badBill, page([] { return new VatReportIndex; }), "Could not read the VAT report: ", ""},
        {"FloorPlan", [] { damage(DB::tables(), "sections", Value("not a list")); },
         page([] { return new TableManagement; }), "Could not read the tables: ", "No sections defined."},
        {"SignIn", [] { damage(DB::staffs(), "damaged", Value(int64_t(7))); },
         [](UnreadableDataTest *t) { t->pushed(new Splash); },
         "Could not read staff: ", ""},
        {"TabBarAddonSwitches", [=] { retail(); badSwitches(); }, page([] { return new IndexPage; }),
         "Could not read the add-on switches: ", ""},
        {"TabBarSignedInManager", [] { damage(DB::staffs(), "s1", Value("not a staff member")); },
         page([] { return new IndexPage; }), "Could not read the signed-in staff: ", ""},
        {"MoreMenu", badSwitches, page([] { return new MoreIndex; }), "Could not read the add-on switches: ", ""},
        {"AddonStore", badSwitches, page([] { return new AddonsSection; }), "Could not read the add-on switches: ",
         ""},
        {"CounterDeliverySwitch", [=] { retail(); badSwitches(); }, page([] { return new Billing(std::nullopt, {}); }),
         "Could not read the add-on switches: ", ""},
        // The café counter builds its delivery, kitchen-note and table controls from the switches.
        {"CafeCounterAddonSwitches", badSwitches, page([] { return new Billing(std::nullopt, {}); }),
         "Could not read the add-on switches: ", ""},
        {"CounterTaxName", [=] { retail(); damage(DB::main(), "branchTaxName", Value(int64_t(5))); },
         page([] { return new Billing(std::nullopt, {}); }), "Could not read the tax name: ", ""},
        {"BillDetailsCashier", [] { damage(DB::staffs(), "s1", Value("not a staff member")); },
         [](UnreadableDataTest *) {
             BillModel bill;
             bill.id = "01J8Z3QX7M5K2N4P6R8T0V2W4Y";
             bill.billNo = "1000010001";
             bill.createdAt = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
             bill.cashierId = "s1";
             showSaleDetail(bill);
             UnreadableDataTest::settled();
         },
         "Could not read the staff: staff \"s1\": ", ""},
    };
}

TEST_P(UnreadableDataTest, IsSaidWhereTheScreenWouldUseIt) {
    const Case &c = GetParam();
    c.damage();
    c.open(this);
    // Screens that read on a worker say it once the worker has answered.
    QStringList shown;
    const bool said = QTest::qWaitFor([&] {
        shown = shownTexts();
        return std::any_of(shown.begin(), shown.end(), [&](const QString &t) { return t.startsWith(c.said); });
    }, 5000);
    EXPECT_TRUE(said) << shown.join(" | ").toStdString();
    if (!c.nothingHere.isEmpty()) {
        EXPECT_FALSE(shown.contains(c.nothingHere)) << shown.join(" | ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, UnreadableDataTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
