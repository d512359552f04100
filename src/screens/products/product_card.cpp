/*
 * Paints product cards for a grid straight onto a QPainter, with no child widgets. Each card has a
 * rounded, shadowed ground, a picture area, the elided name, the price with its currency sign and,
 * unless hidden, a stock line. Parts that repeat across cards are drawn once into a
 * function-static pixmap cache keyed by size, pixel ratio and colour, then copied for each card:
 * the ground, the picture's corners, the placeholder, the currency signs and the stock icons.
 * ProductCardDelegate chooses, cell by cell, between the "Add New" card and a ProductCard for the
 * model's product.
 */
#include "screens/products/product_card.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "app/currency_glyphs.h"
#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/network_image.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "screens/products/product_icons.h"
#include "screens/products/product_grid_model.h"
#include "utils/number_field.h"

namespace tillora::products {

namespace {
// The picture's inset from the card's left, right and top edges.
constexpr int kPad = 8;
constexpr int kImageHeight = 90;

void paintCardGround(QPainter &painter, const QRectF &card, const QColor &fill, const QColor &border) {
    // A soft shadow: two faint offsets under the card.
    for (int i = 2; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, i), 12, 12);
        painter.fillPath(shadow, theme::shadow(10 * i));
    }
    QPainterPath outline;
    outline.addRoundedRect(card, 12, 12);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
}

// Drawings every card repeats, made once per size and pixel ratio: a grid repaints dozens of cards
// on every keystroke.
template <typename Make>
const QPixmap &cached(const QString &key, Make make) {
    // Shared by every caller and never cleared. It grows with each new key, and the keys come from
    // sizes, ratios and colours, not from products.
    static QHash<QString, QPixmap> pixmaps;
    auto it = pixmaps.find(key);
    if (it == pixmaps.end()) it = pixmaps.insert(key, make());
    return *it;
}

// Every key includes the pixel ratio, so the same drawing on a 1x screen and a 2x screen gets two
// entries.
QString dprKey(const QPainter &painter) { return QString::number(painter.device()->devicePixelRatioF()); }

// The price as the shared Currency control shows it: the sign, a 3 gap, the amount.
void paintPrice(QPainter &painter, const QRect &line, double price, const QString &code) {
    int x = line.left();
    // Only codes that CurrencyGlyphs knows give a sign; any other code is drawn as its own
    // letters.
    if (const auto sign = CurrencyGlyphs::forCurrencyCode(code)) {
        const qreal dpr = painter.device()->devicePixelRatioF();
        const QPixmap &glyph = cached(QStringLiteral("sign/") + code + u'/' + dprKey(painter),
                                      [&] { return CurrencyGlyphs::pixmap(*sign, theme::textTiny, theme::successDark(), dpr); });
        painter.drawPixmap(QPoint(x, line.center().y() - 5), glyph);
        // The sign is counted as 10 pixels wide, then gets a gap of 15 for the rial and 3 for any
        // other sign, so the amount starts at left + 25 or left + 13.
        x += 10 + (*sign == CurrencyGlyphs::Sign::rial ? 15 : 3);
    } else {
        painter.setFont(theme::displayFont(theme::textTiny, 600));
        painter.setPen(theme::successDark());
        const int w = painter.fontMetrics().horizontalAdvance(code);
        painter.drawText(QRect(x, line.top(), w, line.height()), Qt::AlignVCenter, code);
        // With a text code, the amount starts 3 pixels after the code's measured width.
        x += w + 3;
    }
    // Keeps the font family set above and changes only its size and weight.
    QFont font = painter.font();
    font.setPixelSize(theme::textSmall);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(theme::successDark());
    painter.drawText(QRect(x, line.top(), line.right() - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     formatCurrencyAmount(price));
}
} // namespace

QColor ProductCard::stockColor(const Product &product) {
    // A stock equal to the alert level already counts as low: with minStockAlert 5, a stock of 5
    // is red and 6 is muted.
    return product.stock <= product.minStockAlert ? theme::failure() : theme::textMuted();
}

QRect ProductCard::imageRect(const QRect &card) {
    // For a card 160 wide at (0, 0), the picture is 144 by 90 at (8, 8).
    return QRect(card.left() + kPad, card.top() + kPad, card.width() - 2 * kPad, kImageHeight);
}

void ProductCard::paint(QPainter &painter, const QRect &rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = painter.device()->devicePixelRatioF();
    // The card's ground and the picture's rounded corners are the same for every card of a size:
    // drawn once, then copied, so a keystroke's repaint of dozens of cards stays cheap.
    const QString size = QStringLiteral("%1x%2/").arg(rect.width()).arg(rect.height()) + dprKey(painter) +
                         u'/' + background.name();
    painter.drawPixmap(rect.topLeft(), cached(QStringLiteral("ground/") + size, [&] {
                           QPixmap ground(rect.size() * dpr);
                           ground.setDevicePixelRatio(dpr);
                           ground.fill(Qt::transparent);
                           QPainter p(&ground);
                           p.setRenderHint(QPainter::Antialiasing);
                           // The half-pixel offsets put the 1-pixel border on pixel centres, and
                           // the height leaves 3 pixels below for the 2-pixel shadow.
                           paintCardGround(p, QRectF(0.5, 0.5, rect.width() - 1.0, rect.height() - 3.0), background, theme::quietFill());
                           return ground;
                       }));

    const QRect image = imageRect(rect);
    painter.save();
    // The clip keeps the network picture and the spinner inside the picture area.
    painter.setClipRect(image);
    painter.fillRect(image, theme::quietFill());
    NetworkImage &images = NetworkImage::shared();
    // A URL that is still loading shows a 270-degree arc turned by spinnerAngle. Qt arc angles are
    // in sixteenths of a degree, hence the 16, and the minus sign turns the arc clockwise.
    if (!product.imageUrl.isEmpty() && images.state(product.imageUrl) == NetworkImage::State::loading) {
        const QRect spin(image.center().x() - 9, image.center().y() - 9, 18, 18);
        painter.setPen(QPen(theme::textMuted(), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(spin, -images.spinnerAngle() * 16, 270 * 16);
    } else {
        // Without a URL the cached placeholder is drawn; a URL that has loaded or failed goes to
        // paintNetworkImage.
        if (product.imageUrl.isEmpty()) {
            painter.drawPixmap(image.topLeft(),
                               cached(QStringLiteral("placeholder/%1x%2/").arg(image.width()).arg(image.height()) + dprKey(painter),
                                      [&] { return placeholderPicture(image.size(), dpr); }));
        } else {
            // The fallback icon is at most 60 pixels and at least 10 pixels shorter than the
            // picture: with a 90-pixel picture it is 60.
            paintNetworkImage(painter, image, product.imageUrl, {.iconSize = std::min(60, image.height() - 10)});
        }
    }
    // Lifts the clip before the corners are drawn, and before the text lines below are painted.
    painter.restore();
    // The card's colour over the picture's corners rounds them (radius 8).
    painter.drawPixmap(image.topLeft(), cached(QStringLiteral("corners/") + size, [&] {
                           QPixmap corners(image.size() * dpr);
                           corners.setDevicePixelRatio(dpr);
                           corners.fill(Qt::transparent); // with an alpha channel, so the inside can be cleared
                           QPainter p(&corners);
                           p.fillRect(QRect(QPoint(0, 0), image.size()), background);
                           p.setRenderHint(QPainter::Antialiasing);
                           // Clear mode erases everything the rounded rectangle covers, leaving
                           // the background only in the four corners outside the radius-8 curve.
                           p.setCompositionMode(QPainter::CompositionMode_Clear);
                           QPainterPath inside;
                           inside.addRoundedRect(QRectF(0, 0, image.width(), image.height()), 8, 8);
                           p.fillPath(inside, Qt::black); // Clear mode: only the coverage counts
                           return corners;
                       }));

    // The name starts 7 pixels below the picture. QRect::bottom is top + height - 1, so with the
    // picture at y 8 the name's top is at y 104.
    int y = image.bottom() + 7;
    const int left = rect.left() + kPad + 2;
    // The text is inset 2 pixels more than the picture on each side.
    const int width = rect.width() - 2 * kPad - 4;
    QFont nameFont = theme::displayFont(theme::textBody, 700);
    painter.setFont(nameFont);
    painter.setPen(theme::textDark());
    const QFontMetrics nameMetrics(nameFont);
    painter.drawText(QRect(left, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(product.name, Qt::ElideRight, width));
    // The y position moves down the card: past the name's height plus 3, then past the 16-pixel
    // price plus a gap of 3.
    y += nameMetrics.height() + 3;
    paintPrice(painter, QRect(left, y, width, 16), product.price, currency);
    y += 19;
    if (!hideStock) {
        const QColor colour = stockColor(product);
        const qreal dpr = painter.device()->devicePixelRatioF();
        // Keyed by colour, so the red and the muted icon are each made once per pixel ratio.
        painter.drawPixmap(QPoint(left, y + 1), cached(QStringLiteral("stock/") + colour.name() + u'/' + dprKey(painter), [&] {
                               QPixmap icon = inventoryIcon(colour).pixmap(QSize(14, 14), dpr);
                               // Tagged with the ratio, so the icon paints at 14 logical pixels.
                               icon.setDevicePixelRatio(dpr);
                               return icon;
                           }));
        QFont font = painter.font();
        font.setPixelSize(theme::textSmall);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(colour);
        // The text starts 18 pixels in, leaving room for the 14-pixel icon and a gap of 4.
        painter.drawText(QRect(left + 18, y, width - 18, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Stock: ") + wholeNumberText(product.stock));
    }
    painter.restore();
}

void paintAddNewProductCard(QPainter &painter, const QRect &rect, const QString &noun, const QString &categoryName,
                            bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The same insets as the product card's ground: half a pixel for the border, and 2.5 at the
    // bottom for the shadow.
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -2.5);
    paintCardGround(painter, card, hovered ? theme::cardHover() : theme::surface(), theme::accentBlueGrey().lighter(150));
    const int diameter = 52;
    // The circle's centre sits at 40% of the card's height, measured down from the card's top.
    const QPoint centre(rect.center().x(), rect.top() + int(card.height() * 0.40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accentBlueGrey());
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    icons::plus(theme::onFill()).paint(&painter, QRect(centre.x() - 14, centre.y() - 14, 28, 28));
    QFont font = theme::displayFont(theme::textBody, 700);
    painter.setFont(font);
    painter.setPen(theme::accentBlueGrey().darker(130));
    // The label starts 10 pixels below the bottom of the circle.
    const int textTop = centre.y() + diameter / 2 + 10;
    painter.drawText(QRect(rect.left() + 6, textTop, rect.width() - 12, 20), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Add New ") + noun);
    // The category line appears only for a non-empty name, which is wrapped in parentheses and cut
    // to the card's width.
    if (!categoryName.isEmpty()) {
        QFont small = font;
        small.setPixelSize(theme::textTiny);
        small.setWeight(QFont::Normal);
        painter.setFont(small);
        const QFontMetrics m(small);
        painter.drawText(QRect(rect.left() + 6, textTop + 20, rect.width() - 12, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                         m.elidedText(u'(' + categoryName + u')', Qt::ElideRight, rect.width() - 12));
    }
    painter.restore();
}

ProductCardDelegate::ProductCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void ProductCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect cell = option.rect.adjusted(0, 0, -10, -10); // the 10 gap to the next cell
    const bool hovered = option.state & QStyle::State_MouseOver;
    // A cell flagged as the add card is drawn as one without looking up any product.
    if (index.data(ProductGridModel::IsAddCardRole).toBool()) {
        paintAddNewProductCard(*painter, cell, noun_, categoryName_, hovered);
        return;
    }
    const auto *model = qobject_cast<const ProductGridModel *>(index.model());
    // A model of another type, or a row with no product, leaves the cell unpainted.
    const Product *product = model ? model->productAt(index.row()) : nullptr;
    if (!product) return;
    // Every product card uses the surface colour, so all cells of one size share a single cached
    // ground and a single set of corners.
    ProductCard{*product, theme::surface(), hideStock_, currency_}.paint(*painter, cell);
}

// Every cell gets cellSize_ whatever its index. The 10-pixel gap that paint trims off lies inside
// that size.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return cellSize_; }

} // namespace tillora::products
