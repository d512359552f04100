#include "components/common/popup_lists.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWidget>

namespace tillora {

void brandDropDown(QComboBox *combo) {
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    // The list's window is square: let the rounded list show through its corners.
    QWidget *container = combo->view()->window();
    container->setWindowFlag(Qt::FramelessWindowHint);
    container->setWindowFlag(Qt::NoDropShadowWindowHint);
    container->setAttribute(Qt::WA_TranslucentBackground);
}

void markPopupLists(QWidget *root) {
    for (QCompleter *completer : root->findChildren<QCompleter *>()) {
        QAbstractItemView *list = completer->popup();
        list->setProperty(kPopupListProperty, true);
        // A sheet reads properties when it polishes: a list already polished is done again.
        list->style()->unpolish(list);
        list->style()->polish(list);
    }
}

} // namespace tillora
