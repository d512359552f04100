/*
 * Shows the paid sale's change in a centred, heavy green label that starts hidden; changeText
 * builds its two-decimal text.
 */
#include "components/billing_layouts/common/last_change.h"

#include "components/common/theme.h"
#include "utils/number_text.h"

namespace tillora {

LastChangeLabel::LastChangeLabel(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lastChange"));
    setAlignment(Qt::AlignCenter);
    setFont(theme::displayFont(theme::textTotal, 800));
    setStyleSheet(theme::inkSheet(theme::successDark()));
    hide();
}

void LastChangeLabel::showChange(double change) {
    // Negated so that zero, negative and NaN changes all hide the label.
    if (!(change > 0)) {
        hide();
        return;
    }
    setText(changeText(change));
    show();
}

QString changeText(double change) { return QStringLiteral("Change: ") + toFixed(change, 2); }

} // namespace tillora
