#pragma once

#include <vector>

#include <QWidget>

#include "models/app_user.h"

namespace tillora {

class LoadStateView;

// The staff members who deliver, read each time the tab is built (not live). No actions.
class DeliveryPersonsTab : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryPersonsTab(QWidget *parent = nullptr);

    const std::vector<AppUser> &shownDrivers() const { return drivers_; }
    // The panel shown instead of cards, or null while cards are shown.
    LoadStateView *stateView() const { return state_; }

private:
    std::vector<AppUser> drivers_;
    LoadStateView *state_ = nullptr;
};

} // namespace tillora
