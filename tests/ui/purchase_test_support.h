/*
 * Fixture base for the purchase and vendor UI tests. SetUp links the window's snack messenger so
 * every queued message is collected in messages. Helpers store vendors and products through their
 * databases and wait for each write. Other helpers find the visible widget or dialog that was
 * opened last, and drive clicks and typing. Each helper click settles before it returns.
 */
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "db/dbs.h"
#include "db/product_db.h"
#include "db/vendor_db.h"
#include "ui_test_support.h"

namespace tillora::test {

// Purchases, vendors and the reports over them: stored records, the messages shown, and the
// dialogs and pages on screen.
class PurchaseUiTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Connected after UiTest::SetUp so the window already exists; each message is appended in
        // the order it was queued, and lastMessage reads the newest.
        QObject::connect(SnackMessenger::of(window.get()), &SnackMessenger::queued, window.get(),
                         [this](const QString &m) { messages << m; });
    }
    // An empty QString when nothing was queued, so a comparison fails cleanly instead of reading
    // past an empty list.
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

    Vendor addVendor(const QString &name, const QString &phone, const std::function<void(Vendor &)> &change = {}) {
        Vendor v = Vendor::create("", "", "", name, "", phone, "");
        // The optional callback edits the vendor before it is stored, so the returned copy matches
        // the stored record.
        if (change) change(v);
        wait(VendorDB::addVendor(v));
        return v;
    }
    Product addProduct(const QString &name, double cost) {
        // Passes twice the cost and then the cost itself; the picker tests read the cost back,
        // e.g. 4.5 shows as Cost: 4.50.
        const Product p = Product::create(name, "", cost * 2, cost, std::nullopt, 10, "");
        wait(ProductDB::saveProduct(p));
        return p;
    }
    // The widget of that type on screen (the last one opened).
    template <typename T>
    T *shown() const {
        T *found = nullptr;
        // found is overwritten on every visible match, so the last visible one in findChildren
        // order wins; nullptr if none is visible.
        for (T *w : window->findChildren<T *>())
            if (w->isVisible()) found = w;
        return found;
    }
    OverlayDialog *topDialog() const {
        OverlayDialog *top = nullptr;
        // Finished dialogs are skipped even while still visible children; the last unfinished
        // visible one counts as the top.
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (!d->isFinished() && d->isVisible()) top = d;
        return top;
    }
    static void click(QAbstractButton *button) {
        // A fatal assertion here returns only from this helper, so the calling test carries on.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static void type(QLineEdit *field, const QString &text) {
        // Select-all plus Backspace clears the old text through key events, so the field's edit
        // handlers run as they would for a user.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // The button with this text inside the widget.
    template <typename B = QAbstractButton>
    static B *button(QWidget *in, const QString &text) {
        for (B *b : in->findChildren<B *>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

    QStringList messages;
};

} // namespace tillora::test
