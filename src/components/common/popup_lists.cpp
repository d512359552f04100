#include "components/common/popup_lists.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStyle>
#include <QWidget>

namespace tillora {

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
