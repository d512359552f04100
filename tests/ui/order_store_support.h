#pragma once

#include <QString>
#include <QStringList>

#include "models/bill_item_model.h"
#include "models/bill_model.h"

// What must hold across the order, table, bill and main boxes after any crash and restart, and a
// writer process for the kill test that keeps selling until it is killed.
namespace tillora::test {

// A section "S" with the tables "T1" (an active dine-in order "O1") and "T3" (order "O3"), a table
// "T2" holding a take-away order "O2", and a customer "C" without credit.
void seedOrderStore();

// Every rule the boxes break, one line each; empty when they hold:
// - a table lists only stored, active orders, and every active order that names a table is listed by it;
// - every order completed through a sale has exactly one bill: the bills number the completed orders
//   less those closed without a bill;
// - bill numbers have no gap and no repeat, and the counter is the next one;
// - today's credit counters add up to the balances (the store starts without credit);
// - no operation is left unfinished.
QStringList orderStoreViolations(int closedWithoutBill = 0);

BillItemModel teaLine(double quantity = 1.0);
// A cash sale of the lines, paid in full; its number is drawn when it is stored.
BillModel saleBill(const std::vector<BillItemModel> &items);

// The kill test's child: opens the boxes in dir (finishing what a kill left), tries once more to sell
// every active order as a cashier would, then sells, completes and credits in a loop, printing a line
// after each result is stored ("bill <id>", "credit <amount>"; "credit? <amount>" before one starts).
int runOrderKillChild(const QString &dir);

} // namespace tillora::test
