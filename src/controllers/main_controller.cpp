/*
 * Holds the shop kind and currency read from MainDB, and signals a change only when a value read
 * differs from the one held.
 */
#include "controllers/main_controller.h"

#include <memory>

#include "configs/main_db.h"
#include "controllers/app_context.h"

namespace tillora {

MainController::MainController(QObject *parent) : QObject(parent) {}

void MainController::loadSettings() {
    const QString shop = MainDB::shopType();
    const QString money = MainDB::currency();
    // Comparing first keeps a reload with unchanged settings from emitting.
    if (shop != shopType_) {
        shopType_ = shop;
        emit shopTypeChanged(shopType_);
    }
    if (money != currency_) {
        currency_ = money;
        emit currencyChanged(currency_);
    }
}

MainController &MainController::registerInContext() {
    auto controller = std::make_shared<MainController>();
    AppContext::instance().put(controller);
    controller->loadSettings();
    return *controller;
}

} // namespace tillora
