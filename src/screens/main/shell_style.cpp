#include "screens/main/shell_style.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>

#include "app/assets.h"
#include "components/common/theme.h"

namespace tillora::shell {

QWidget *logoPicture(int height, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("logo"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(height);
    if (QFile::exists(kTopLogoPath)) {
        const qreal ratio = label->devicePixelRatioF();
        QPixmap logo = QPixmap(kTopLogoPath).scaledToHeight(qRound(height * ratio), Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        label->setPixmap(logo);
        return label;
    }
    label->setText(QStringLiteral("Tillora"));
    label->setFont(theme::displayFont(height * 0.7, 800));
    label->setStyleSheet(theme::inkSheet(theme::brand()));
    return label;
}

} // namespace tillora::shell
