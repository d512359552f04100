#pragma once

#include <QString>

#include "kevra/box/box.h"
#include "kevra/engine.h"

namespace tillora {

// A box handle that start-up assigns once. Using it before then is a programming error and fails
// loudly instead of reading as an empty box.
class LateBox {
public:
    explicit LateBox(const char *name) : name_(name) {}
    LateBox &operator=(kevra::BoxPtr box) {
        box_ = std::move(box);
        return *this;
    }
    kevra::Box *operator->() const { return &get(); }
    kevra::Box &get() const;
    const kevra::BoxPtr &ptr() const;
    bool isAssigned() const { return box_ != nullptr; }
    void reset() { box_.reset(); }

private:
    const char *name_;
    kevra::BoxPtr box_;
};

// The thirteen boxes, in the order start-up opens them, and the log of unfinished operations.
extern LateBox mainBox;
extern LateBox productsBox;
extern LateBox ordersBox;
extern LateBox categoriesBox;
extern LateBox billBox;
extern LateBox customerBox;
extern LateBox reportsBox;
extern LateBox tablesBox;
extern LateBox tableOrdersBox;
extern LateBox staffBox;
extern LateBox kotOptionsBox;
extern LateBox vendorsBox;
extern LateBox purchasesBox;
// The operations over several boxes that have not finished yet (see db/operation_log.h).
extern LateBox intentsBox;
// Intents that could never be finished, kept whole (see db/operation_log.h).
extern LateBox setAsideIntentsBox;

struct BoxSlot {
    const char *boxName;
    LateBox *variable;
};
// Box names and their variables in opening order: the thirteen, then "bIntents" and
// "bIntentsSetAside".
const std::vector<BoxSlot> &boxSlots();

// The registry: each field reads its module variable once and keeps the handle.
class DB {
public:
    DB() = delete;
    static kevra::Box &main();
    static kevra::Box &products();
    static kevra::Box &orders();
    static kevra::Box &categories();
    static kevra::Box &bills();
    static kevra::Box &customers();
    static kevra::Box &reports();
    static kevra::Box &tables();
    static kevra::Box &tableOrders();
    static kevra::Box &staffs();
    static kevra::Box &kotOptions();
    static kevra::Box &vendors();
    static kevra::Box &purchases();
    static kevra::Box &intents();
    static kevra::Box &setAsideIntents();

    // The engine the boxes were opened with; boxes opened on demand (the archive) come from it too.
    static kevra::Engine &engine();
    static void setEngine(kevra::Engine *engine);

    // Forgets the kept handles and the module variables (tests open fresh boxes per case).
    static void resetForTesting();
};

} // namespace tillora
