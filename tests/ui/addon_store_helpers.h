#pragma once

#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "components/common/labelled_icon_button.h"
#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "screens/main/index_page.h"
#include "screens/more/addons/addons_section.h"
#include "screens/more/addons/toggle_switch.h"

namespace tillora::test {

// The details dialog on screen, or null.
inline AddonDetails *openDetails(QWidget *window) {
    for (AddonDetails *details : window->findChildren<AddonDetails *>())
        if (details->isVisible()) return details;
    return nullptr;
}

// Taps the add-on's card in the store and gives the dialog it opened.
inline AddonDetails *tapCard(QWidget *window, AddonsSection *store, const QString &id) {
    AddonCard *card = store->card(id);
    if (!card) return nullptr;
    QTest::mouseClick(card, Qt::LeftButton);
    return openDetails(window);
}

// The tab labels of a fresh navigation build.
inline QStringList freshBarLabels() {
    IndexPage page;
    QStringList labels;
    for (NavTab tab : page.tabs())
        if (LabelledIconButton *button = page.tabButton(tab)) labels << button->label();
    return labels;
}

inline QString shownMessage(QWidget *window) { return SnackMessenger::of(window)->currentMessage(); }

} // namespace tillora::test
