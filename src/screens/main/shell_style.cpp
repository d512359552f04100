/*
 * Supplies the top logo. logoImage decodes the picture once and keeps it for the program.
 * logoPicture shows it in a label at a given height, and falls back to a brand-coloured text
 * wordmark when the image is null.
 */
#include "screens/main/shell_style.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "app/assets.h"
#include "components/common/theme.h"

namespace tillora::shell {

const QImage &logoImage() {
    // The drawings are registered before the first look, or a missing picture would stick.
    static const QImage logo = (installAssets(), QImage(kTopLogoPath));
    return logo;
}

QWidget *logoPicture(int height, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("logo"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(height);
    if (const QImage &picture = logoImage(); !picture.isNull()) {
        // The pixmap is scaled in device pixels and then tagged with the ratio. For a ratio of 2,
        // a height of 60 makes a 120-pixel pixmap shown 60 units tall.
        const qreal ratio = label->devicePixelRatioF();
        QPixmap logo = QPixmap::fromImage(picture).scaledToHeight(qRound(height * ratio), Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        label->setPixmap(logo);
        return label;
    }
    label->setText(QStringLiteral("Tillora"));
    // The wordmark's font size is 0.7 of the height, for example 42 for a height of 60.
    label->setFont(theme::displayFont(height * 0.7, 800));
    label->setStyleSheet(theme::inkSheet(theme::brand()));
    return label;
}

} // namespace tillora::shell
