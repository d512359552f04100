/*
 * Helpers for checkout UI tests. They build bill lines and staff records as test data, find
 * buttons and visible label texts in a widget tree, read the snack on screen, and click widgets
 * with a real mouse event. Everything is inline, so each test file that includes this header gets
 * its own copy.
 */
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "components/common/snack_messenger.h"
#include "db/dbs.h"
#include "kevra/value.h"
#include "models/bill_item_model.h"
#include "models/table_order.h"
#include "ui_test_support.h"

namespace tillora::test {

// The barcode and product id are made from the name, so "Tea" gives "B-Tea" and "P-Tea". Lines
// with different names never share an id.
inline BillItemModel cartLine(const QString &name, double price, double unitTax, double quantity = 1.0) {
    return BillItemModel::fromProduct({.barcode = QStringLiteral("B-") + name,
                                       .name = name,
                                       .productId = QStringLiteral("P-") + name,
                                       .unit = QStringLiteral("pc"),
                                       .price = price,
                                       .quantity = quantity,
                                       .unitTax = unitTax});
}

inline kevra::Map staffMap(const QString &id, const QString &username, const QString &role,
                           const QString &status = QStringLiteral("active")) {
    // Every staff record gets the same fixed pin. Only id, username, role and status change from
    // call to call.
    return kevra::Map{{kevra::Value("id"), kevra::Value(id)},
                      {kevra::Value("username"), kevra::Value(username)},
                      {kevra::Value("pin"), kevra::Value("1234")},
                      {kevra::Value("role"), kevra::Value(role)},
                      {kevra::Value("status"), kevra::Value(status)}};
}

// A button under root whose shown text (mnemonic ampersands removed) is label; null when none.
inline QPushButton *buttonNamed(const QWidget *root, const QString &label) {
    // Searches children recursively in QObject order and returns the first match, so a repeated
    // label always gives the earlier button.
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        QString shown = b->text();
        // Each doubled ampersand becomes one before the compare, so a label escaped as "Tea &&
        // Cake" matches "Tea & Cake".
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (shown == label) return b;
    }
    return nullptr;
}

// The texts of the visible labels under root, in widget order.
inline QStringList visibleTexts(const QWidget *root) {
    QStringList texts;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root->window()) && !l->text().isEmpty()) texts << l->text();
    return texts;
}

inline QString currentSnack(QWidget *window) { return SnackMessenger::of(window)->currentMessage(); }

inline void click(QWidget *w) {
    // A fatal gtest assertion here returns only from this helper, not from the calling test.
    ASSERT_NE(w, nullptr);
    // Presses and releases at the widget's centre in its own coordinates, so the click lands
    // inside it whatever its position on the window.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace tillora::test
