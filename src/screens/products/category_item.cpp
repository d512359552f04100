/*
 * Builds one clickable sidebar row: a 30-pixel round badge, an elided label and a count pill, all
 * coloured by whether the row is selected. The badge starts with the icon. When an image URL is
 * given, the badge follows the shared NetworkImage object: it listens to that object's finished
 * signal and redraws only for its own URL, so the picture appears whenever the download lands. The
 * press handler, the release handler and the hold timer together split a left press into a tap or
 * a long press, and a right-click runs the long-press callback directly.
 */
#include "screens/products/category_item.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "components/common/network_image.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora::products {

namespace {
// The badge's side in logical pixels. setPicture crops to a circle of this diameter, and the
// badge's stylesheet radius comes from theme::pill(kBadge).
constexpr int kBadge = 30;
} // namespace

CategoryItem::CategoryItem(const QIcon &icon, const QString &label, int count, bool selected, std::function<void()> onTap,
                           std::function<void()> onLongPress, const QString &imageUrl, QWidget *parent)
    : QFrame(parent), label_(label), count_(count), selected_(selected), imageUrl_(imageUrl), icon_(icon),
      onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)) {
    setObjectName(QStringLiteral("categoryItem"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    const QColor brand = theme::brand();
    // The look is set once from selected, and selected_ is never changed afterwards, so a row
    // whose selection changes has to be built again to show it.
    setStyleSheet(theme::sheet(QStringLiteral("#categoryItem { background: %1; border: 1px solid %2; border-radius: @radiusControl; }"))
                      .arg(theme::css(selected ? theme::brandTint(26) : theme::quietGround()), theme::css(selected ? brand : theme::quietFill())));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);

    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("categoryBadge"));
    badge_->setFixedSize(kBadge, kBadge);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(theme::css(theme::quietFill())).arg(theme::pill(kBadge)));
    // An empty pixmap makes setPicture show the icon, so the badge has something before any image
    // state is known; showImage below may replace it at once.
    setPicture({});
    row->addWidget(badge_);
    if (!imageUrl_.isEmpty()) {
        // NetworkImage::shared() emits finished for every URL it fetches, so the lambda filters on
        // this row's own URL. With the row as context, the connection ends when the row is
        // destroyed.
        connect(&NetworkImage::shared(), &NetworkImage::finished, this, [this](const QString &url) {
            if (url == imageUrl_) showImage();
        });
        // Called once straight away, because the image may already be loaded or failed, and then
        // no finished signal would come for it.
        showImage();
    }

    QLabel *name = text(label, {.color = selected ? brand : theme::textDark(), .fontWeight = selected ? 700 : 500,
                                .overflow = TextOverflow::ellipsis, .size = theme::textBody},
                        this);
    name->setObjectName(QStringLiteral("categoryLabel"));
    row->addWidget(name, 1);

    countLabel_ = text(QString::number(count), {.color = selected ? brand : theme::textMuted(), .fontWeight = 700, .size = theme::textSmall}, this);
    countLabel_->setObjectName(QStringLiteral("categoryCount"));
    countLabel_->setAlignment(Qt::AlignCenter);
    countLabel_->setMinimumWidth(28);
    // Appended to the stylesheet text() already set, so its colour rule stays and the pill
    // background joins it.
    countLabel_->setStyleSheet(countLabel_->styleSheet() +
                               QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 1px 7px; }")
                                   .arg(selected ? theme::css(theme::surface()) : theme::css(theme::quietGround()))
                                   .arg(theme::pill(18)));
    row->addWidget(countLabel_);

    // Single-shot, so a hold fires the long press once; mouseReleaseEvent stops the timer when the
    // press ends earlier.
    hold_.setSingleShot(true);
    hold_.setInterval(kLongPressMs);
    connect(&hold_, &QTimer::timeout, this, [this] {
        // Set before the callback runs, so the release that follows knows not to run onTap_ as
        // well.
        longPressed_ = true;
        if (onLongPress_) onLongPress_();
    });
}

void CategoryItem::showImage() {
    NetworkImage &images = NetworkImage::shared();
    switch (images.state(imageUrl_)) {
    case NetworkImage::State::loaded:
        setPicture(images.pixmap(imageUrl_));
        break;
    case NetworkImage::State::loading:
        // Clearing the badge rather than keeping the icon makes a loading picture look different
        // from a failed one.
        badge_->clear(); // nothing while it loads
        break;
    case NetworkImage::State::failed:
        setPicture({});
        break;
    }
}

void CategoryItem::setCount(int count) {
    // An unchanged count returns early and leaves the label untouched.
    if (count == count_) return;
    count_ = count;
    countLabel_->setText(QString::number(count));
}

void CategoryItem::setPicture(const QPixmap &picture) {
    if (picture.isNull()) {
        // A null pixmap, whether from setPicture({}) or a failed download, brings back the icon at
        // 18 by 18 for the current pixel ratio.
        badge_->setPixmap(icon_.pixmap(QSize(18, 18), devicePixelRatioF()));
        return;
    }
    // Cropped to fill the circle.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels and tagged with dpr, so it paints at 30 logical pixels yet stays
    // sharp: at dpr 2 the pixmap is 60 by 60.
    QPixmap round(QSize(kBadge, kBadge) * dpr);
    round.setDevicePixelRatio(dpr);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kBadge, kBadge));
    painter.setClipPath(circle);
    // Expanding makes the shorter side fill the badge. A 200 by 100 picture scales to 60 by 30 and
    // is drawn at x = (30 - 60) / 2 = -15, and the circular clip trims the overflow on both sides.
    const QSizeF scaled = QSizeF(picture.size()).scaled(QSizeF(kBadge, kBadge), Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(QRectF((kBadge - scaled.width()) / 2, (kBadge - scaled.height()) / 2, scaled.width(), scaled.height()),
                       picture, QRectF(picture.rect()));
    painter.end();
    badge_->setPixmap(round);
}

void CategoryItem::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    // The flag is reset on every press. The timer starts only when there is a long-press callback,
    // so without one every left press ends as a tap.
    longPressed_ = false;
    if (onLongPress_) hold_.start();
    event->accept();
}

void CategoryItem::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
    const bool wasLong = longPressed_;
    hold_.stop();
    event->accept();
    // A release after the timer fired only ends the press. A release outside the row cancels the
    // tap, as it would on a button.
    if (wasLong || !rect().contains(event->position().toPoint())) return;
    if (onTap_) onTap_();
}

void CategoryItem::contextMenuEvent(QContextMenuEvent *event) {
    // Without a long-press callback, the event goes to QFrame so that a parent can still handle
    // it.
    if (!onLongPress_) return QFrame::contextMenuEvent(event);
    event->accept();
    onLongPress_();
}

} // namespace tillora::products
