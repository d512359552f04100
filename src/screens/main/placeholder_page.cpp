/*
 * Builds a page that shows only a centred, brand-coloured title above grey detail lines. It keeps
 * both values exactly as given so that title() and details() return them.
 */
#include "screens/main/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

PlaceholderPage::PlaceholderPage(const QString &title, const QStringList &details, QWidget *parent)
    : QWidget(parent), title_(title), details_(details) {
    setObjectName(QStringLiteral("placeholderPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // The stretch of 1 above and 2 below places the text block a third of the way down the spare
    // height, not at the centre.
    column->addStretch(1);
    TitleStyle titleStyle;
    titleStyle.color = theme::brand();
    titleStyle.size = theme::textTotal;
    QLabel *heading = tillora::title(title, titleStyle, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // Each detail gets its own label; an empty list leaves the title standing alone.
    for (const QString &detail : details) {
        TextStyle detailStyle;
        detailStyle.color = theme::textGrey();
        detailStyle.size = theme::textLead;
        QLabel *lineLabel = text(detail, detailStyle, this);
        lineLabel->setObjectName(QStringLiteral("pageDetail"));
        lineLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(lineLabel);
    }
    column->addStretch(2);
}

} // namespace tillora
