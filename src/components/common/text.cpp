/*
 * Builds labels in which only the style fields that are set are applied, plus title on top of text
 * and the fixed gap boxes. text picks an ElidedLabel for ellipsis overflow and a plain-text QLabel
 * otherwise. It then applies font, colour, alignment and a minimum line height from the optional
 * fields.
 */
#include "components/common/text.h"

#include <algorithm>
#include <cmath>

#include "components/common/elided_label.h"
#include "components/common/theme.h"

namespace tillora {

QLabel *text(const QString &content, const TextStyle &style, QWidget *parent) {
    const TextOverflow overflow = style.overflow.value_or(TextOverflow::visible);
    // The ElidedLabel receives the content through its constructor. Only the QLabel branch sets
    // the plain-text format and the text afterwards.
    QLabel *label = overflow == TextOverflow::ellipsis ? new ElidedLabel(content, parent) : new QLabel(parent);
    if (overflow != TextOverflow::ellipsis) {
        label->setTextFormat(Qt::PlainText);
        label->setText(content);
    }
    // A minimum width of 1 lets a layout shrink a clip label below its text width, cutting the
    // text at the edge.
    if (overflow == TextOverflow::clip) label->setMinimumWidth(1);

    if (style.fontFamily || style.fontWeight || style.size) {
        QFont font = label->font();
        if (style.fontFamily) font.setFamily(*style.fontFamily);
        // The weight is clamped into Qt's range of 1 to 1000. The size is rounded with a floor of
        // 1 pixel: 0.4 gives 1, and 13.6 gives 14.
        if (style.fontWeight) font.setWeight(QFont::Weight(std::clamp(*style.fontWeight, 1, 1000)));
        if (style.size) font.setPixelSize(std::max(1, int(std::lround(*style.size))));
        label->setFont(font);
    }
    if (style.color) label->setStyleSheet(theme::inkSheet(*style.color));
    if (style.textAlign) label->setAlignment(*style.textAlign);
    if (style.height) {
        // The line box of a one-line label: size times height, centred like the glyphs are.
        const double px = style.size.value_or(label->fontInfo().pixelSize());
        // For example, size 14 with height 1.5 gives ceil(21.0) = 21. Without a size, the font's
        // actual pixel size is used.
        label->setMinimumHeight(int(std::ceil(px * *style.height)));
        // Vertical centring is added only when no alignment was given, so a caller's alignment
        // stands.
        if (!style.textAlign) label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return label;
}

QLabel *title(const QString &content, const TitleStyle &style, QWidget *parent) {
    // Fixes the display family and weight 700, and passes through the caller's colour, size and
    // alignment; overflow and line height stay unset.
    return text(content,
                {.color = style.color,
                 .fontFamily = theme::displayFamily(),
                 .fontWeight = 700,
                 .size = style.size,
                 .textAlign = style.textAlign},
                parent);
}

namespace {
QWidget *gap(double width, double height, QWidget *parent) {
    auto *box = new QWidget(parent);
    // Sizes are rounded to whole pixels and never go below 0. Clicks pass through the box to what
    // lies behind it.
    box->setFixedSize(std::max(0, int(std::lround(width))), std::max(0, int(std::lround(height))));
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}
} // namespace

QWidget *br(double height, QWidget *parent) { return gap(0, height, parent); }
QWidget *brw(double width, QWidget *parent) { return gap(width, 0, parent); }

} // namespace tillora
