/*
 * Builds the delivery staff tab from a single read of the delivery persons, made when the tab is
 * constructed. A failed read or an empty list puts a LoadStateView panel in place of cards and
 * returns early, leaving drivers_ empty. Otherwise each driver becomes a fixed-width card in a
 * left-aligned flow layout inside a scroll area with no horizontal bar. The drivers read are kept
 * so shownDrivers can report them, and state_ stays null whenever cards are shown.
 */
#include "screens/delivery/delivery_persons_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "db/app_user_db.h"
#include "screens/delivery/delivery_icons.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Every card has this width whatever its name's length; a long name is elided instead of widening
// the card.
constexpr int kCardWidth = 270;

QWidget *driverCard(const AppUser &driver, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("driverCard"));
    card->setFixedWidth(kCardWidth);
    theme::setLook(card, theme::Look::card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(avatarLabel(44, theme::brandChosen(), theme::brand(), card));
    QLabel *name = text(driver.username, {.color = theme::textDark(), .fontWeight = 700, .overflow = TextOverflow::ellipsis, .size = theme::textTitle}, card);
    name->setObjectName(QStringLiteral("driverName"));
    head->addWidget(name, 1);
    column->addLayout(head);
    // Rows of their own for what a driver record may carry one day; today they hold only the icons.
    for (const QIcon &icon : {counter_icons::phone(theme::textGrey()), delivery_icons::car(theme::textGrey())}) {
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(icon, 18, card));
        row->addStretch();
        column->addLayout(row);
    }
    return card;
}

} // namespace

DeliveryPersonsTab::DeliveryPersonsTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deliveryPersonsTab"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 16, 0, 0);
    const ReadResult<std::vector<AppUser>> read = AppUserDB::getDeliveryPersons();
    // ok() is checked first, so read.value is dereferenced only when the read succeeded; the
    // failure text wins over the empty message.
    if (!read.ok() || read.value->empty()) {
        state_ = new LoadStateView(this);
        if (!read.ok()) state_->showReadFailure(QStringLiteral("the delivery staff"), read.error);
        else state_->showEmpty(QStringLiteral("No delivery persons added yet."), icons::person(theme::textGrey()));
        root->addWidget(state_);
        root->addStretch();
        return;
    }
    drivers_ = *read.value;
    auto *scroll = scrollArea(this, {.horizontalBar = false});
    auto *body = new QWidget;
    auto *flow = new FlowLayout(16, FlowLayout::Rows::left, body);
    // Cards are made from the stored copy in drivers_, in the order the read returned them.
    for (const AppUser &driver : drivers_) flow->addWidget(driverCard(driver, body));
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
}

} // namespace tillora
