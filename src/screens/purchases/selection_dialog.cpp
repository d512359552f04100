#include "screens/purchases/selection_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/overlay_dialog.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "screens/purchases/purchase_widgets.h"

namespace tillora {

OverlayDialog *openSelectionDialog(const QString &heading, const std::vector<SelectionRow> &rows, bool withAvatars,
                                   int height, std::function<void(int)> onPicked) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("selectionDialog"));
    content->setFixedSize(500, height);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    QLabel *titleLabel = title(heading, {.color = theme::brand(), .size = theme::textTitle}, content);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(titleLabel);
    auto *scroll = scrollArea(content);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("selectionList"));
    theme::setLook(list, theme::Look::surface);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(4);
    auto *dialog = new OverlayDialog(content, true);
    auto picked = std::make_shared<std::function<void(int)>>(std::move(onPicked));
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *row = new QPushButton(list);
        row->setObjectName(QStringLiteral("selectionRow"));
        row->setAccessibleName(rows[size_t(i)].title);
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(56);
        row->setAutoDefault(false);
        row->setStyleSheet(theme::sheet(QStringLiteral("#selectionRow { background: transparent; border: none; border-radius: @radiusControl; }"
                                          "#selectionRow:hover { background: %1; }"))
                               .arg(theme::css(theme::brandTint(20))));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 4, 10, 4);
        layout->setSpacing(12);
        QList<QLabel *> labels;
        if (withAvatars) {
            QLabel *badge = purchase_ui::avatar(rows[size_t(i)].title, 36, row);
            layout->addWidget(badge);
            labels << badge;
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *name = text(rows[size_t(i)].title, {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLabel}, row);
        QLabel *sub = text(rows[size_t(i)].subtitle, {.color = theme::textGrey(), .size = theme::textCaption}, row);
        texts->addWidget(name);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        labels << name << sub;
        for (QLabel *l : labels) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        QObject::connect(row, &QPushButton::clicked, dialog, [dialog, picked, i] {
            dialog->accept();
            if (*picked) (*picked)(i);
        });
        listColumn->addWidget(row);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    dialog->open();
    return dialog;
}

} // namespace tillora
