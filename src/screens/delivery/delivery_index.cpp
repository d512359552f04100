/*
 * Builds the delivery screen: a title, a row of checkable tab buttons and a stacked widget whose
 * pages start as empty placeholders. Every switch goes through selectTab, which asks tabPage for
 * the page, shows it and checks only the matching button. The label order, the button list, the
 * stack index and the Tab value are tied together by plain int casts, so all four must stay in the
 * same order.
 */
#include "screens/delivery/delivery_index.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "components/common/text.h"
#include "components/common/theme.h"
#include "screens/delivery/active_orders_tab.h"
#include "screens/delivery/delivery_history_tab.h"
#include "screens/delivery/delivery_persons_tab.h"

namespace tillora {

namespace {

QString tabStyle() {
    return theme::sheet(QStringLiteral("QPushButton { border: none; border-bottom: 3px solid transparent; padding: 10px 18px;"
                                       " color: @textGrey; font-size: @textLabel; font-weight: 600; background: transparent; }"
                                       "QPushButton:checked { color: @brand; border-bottom-color: @brand; }"
                                       "QPushButton:hover:!checked { color: @textDark; }"));
}

} // namespace

DeliveryIndex::DeliveryIndex(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deliveryIndex"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 12);
    root->setSpacing(10);
    root->addWidget(title(QStringLiteral("Delivery Management"), {.color = theme::textDark(), .size = theme::textFigure}, this));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("deliveryTabs"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#deliveryTabs { border-bottom: 1px solid %1; }").arg(theme::css(theme::border())));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QStringList labels{QStringLiteral("Active Orders"), QStringLiteral("Delivery Persons"), QStringLiteral("History")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(labels[i], strip);
        button->setObjectName(QStringLiteral("deliveryTab"));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(tabStyle());
        // i is captured by value, so each button selects its own tab long after the loop has
        // ended.
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(Tab(i)); });
        row->addWidget(button);
        buttons_ << button;
    }
    row->addStretch();
    root->addWidget(strip);

    stack_ = new QStackedWidget(this);
    // Placeholders have no object name, and that is how tabPage tells them from built tabs; a
    // built tab left without a name would be rebuilt on every visit.
    for (int i = 0; i < labels.size(); ++i) stack_->addWidget(new QWidget(stack_));
    root->addWidget(stack_, 1);
    selectTab(Tab::activeOrders);
}

QWidget *DeliveryIndex::tabPage(Tab tab) {
    const int index = int(tab);
    QWidget *page = stack_->widget(index);
    if (page->objectName().isEmpty()) {
        // Built on first view: the history's day starts when it is first shown.
        QWidget *built = nullptr;
        switch (tab) {
        case Tab::activeOrders: built = new ActiveOrdersTab; break;
        case Tab::deliveryPersons: built = new DeliveryPersonsTab; break;
        case Tab::history: built = new DeliveryHistoryTab; break;
        }
        // The placeholder leaves the stack before the built page takes its index, so there is
        // still one page per tab; deleteLater frees it once control returns to the event loop.
        stack_->removeWidget(page);
        page->deleteLater();
        stack_->insertWidget(index, built);
        page = built;
    }
    return page;
}

void DeliveryIndex::selectTab(Tab tab) {
    QWidget *page = tabPage(tab);
    stack_->setCurrentWidget(page);
    // Clicking the checked button toggles it off first; this loop checks it again, so exactly one
    // button stays checked.
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(i == int(tab));
}

QPushButton *DeliveryIndex::tabButton(Tab tab) const { return buttons_.value(int(tab)); }

} // namespace tillora
