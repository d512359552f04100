/*
 * Lays out and paints receipt sections off screen as a tree of PanelItem nodes. A parent asks each
 * child for its size at a given maximum width through measure, then calls paint with a box of that
 * size. Leaves hold text, wrapped paragraphs, pictures or gaps. Containers pad their child, stack
 * children, set them side by side, spread them to both edges, pin them to fixed cells or share the
 * room by flex factors. Items whose natural size is fixed at construction shrink as a whole
 * through a painter transform instead of wrapping or clipping. paintPanel turns the root into a
 * white picture at two pixels per unit, and greyPicture reduces any picture to 8-bit grey.
 */
#include "receipts/receipt_panel.h"

#include <algorithm>
#include <cmath>

#include <QTextLayout>

namespace tillora {

namespace {

// Stands for "no limit" when natural sizes are measured: a text line or row measured against this
// width never shrinks or wraps.
constexpr double kUnbounded = 1e7;

// Offset of an item of the given width inside room. For room 100 and width 40, center gives 30 and
// end gives 60. A width above room gives a negative offset, so the item overhangs the start, or
// both sides when centred.
double alignedX(PanelAlign align, double room, double width) {
    switch (align) {
    case PanelAlign::center: return (room - width) / 2;
    case PanelAlign::end: return room - width;
    case PanelAlign::start: break;
    }
    return 0;
}

// The direction follows the text's own characters; each caller sets the alignment on the returned
// option.
QTextOption textOption(const QString &text) {
    QTextOption option;
    // Arabic on its own reads right to left; a Latin label with an Arabic name keeps its order.
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

// An item of a natural size that is scaled down as a whole when its box is narrower, never cut.
class ShrinkingItem : public PanelItem {
public:
    // Keeps the aspect ratio: a natural 200 x 30 against maxWidth 100 gives 100 x 15. A zero or
    // negative natural width returns the natural size, which also keeps the division below from
    // running with a zero divisor.
    QSizeF measure(double maxWidth) const override {
        if (width_ <= maxWidth || width_ <= 0) return {width_, height_};
        return {maxWidth, height_ * maxWidth / width_};
    }

    // Scales by the same factor measure used, so a box from measure is filled exactly. Save and
    // restore keep the translation and scale from reaching siblings painted later with the same
    // painter.
    void paint(QPainter &painter, const QRectF &box) const override {
        const double scale = width_ > 0 ? std::min(1.0, box.width() / width_) : 1.0;
        painter.save();
        painter.translate(box.topLeft());
        painter.scale(scale, scale);
        paintNatural(painter);
        painter.restore();
    }

protected:
    // Paints at the natural size from (0, 0).
    virtual void paintNatural(QPainter &painter) const = 0;

    // Natural size in units; each subclass constructor sets it before any measure or paint.
    double width_ = 0;
    double height_ = 0;
};

// A single unwrapped line of text; as a ShrinkingItem it is scaled down rather than wrapped when
// its room is narrower.
class TextItem : public ShrinkingItem {
public:
    // AlignAbsolute makes AlignLeft mean the physical left for right-to-left text too, so the
    // drawn line starts at x 0 of its box.
    TextItem(const QString &text, const QFont &font) : layout_(text, font) {
        QTextOption option = textOption(text);
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        layout_.setTextOption(option);
        layout_.setCacheEnabled(true);
        // Measured unbounded first, then laid out at its own width so right-to-left text starts
        // at the left edge of its box.
        layoutAt(kUnbounded);
        // Rounded up so the second layout has room for the whole natural width and nothing drops
        // off its end.
        width_ = std::ceil(layout_.lineAt(0).naturalTextWidth());
        layoutAt(width_);
        height_ = layout_.lineAt(0).height();
    }

protected:
    // Draws at the origin; ShrinkingItem::paint has already moved and scaled the painter to the
    // box.
    void paintNatural(QPainter &painter) const override { layout_.draw(&painter, QPointF(0, 0)); }

private:
    // Lays out exactly one line, which is all NoWrap text needs; each call replaces the previous
    // layout.
    void layoutAt(double width) {
        layout_.beginLayout();
        QTextLine line = layout_.createLine();
        if (line.isValid()) line.setLineWidth(width);
        layout_.endLayout();
    }

    QTextLayout layout_;
};

// Word-wrapped text that takes the full width offered and grows in height; its layout is redone
// only when the width changes.
class ParagraphItem : public PanelItem {
public:
    ParagraphItem(const QString &text, const QFont &font, PanelAlign align) : layout_(text, font) {
        QTextOption option = textOption(text);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Maps PanelAlign onto Qt's horizontal alignment; with AlignAbsolute, end is the physical
        // right whatever the text direction.
        const Qt::Alignment horizontal = align == PanelAlign::center ? Qt::AlignHCenter
                                         : align == PanelAlign::end  ? Qt::AlignRight
                                                                     : Qt::AlignLeft;
        option.setAlignment(horizontal | Qt::AlignAbsolute);
        layout_.setTextOption(option);
        layout_.setCacheEnabled(true);
    }

    // The width is always maxWidth, not the longest line's, so the placement of each line comes
    // from the text option rather than from the parent's alignment.
    QSizeF measure(double maxWidth) const override { return {maxWidth, layoutAt(maxWidth)}; }

    // Lays out at the box width, which is normally the width just measured, in which case the
    // cached layout is reused.
    void paint(QPainter &painter, const QRectF &box) const override {
        layoutAt(box.width());
        layout_.draw(&painter, box.topLeft());
    }

    // Ascent of the first wrapped line at this width, used by CellsItem to line up baselines; text
    // that yields no lines gives 0.
    double firstBaseline(double maxWidth) const override {
        layoutAt(maxWidth);
        return layout_.lineCount() > 0 ? layout_.lineAt(0).ascent() : 0;
    }

private:
    // Caches by width. laidOutWidth_ starts at -1, so the first call always lays out, and a later
    // call with the same width returns the stored height. Lines are stacked from y 0, each placed
    // right below the one before.
    double layoutAt(double width) const {
        if (width == laidOutWidth_) return height_;
        laidOutWidth_ = width;
        height_ = 0;
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height_));
            height_ += line.height();
        }
        layout_.endLayout();
        return height_;
    }

    // Mutable because measure, paint and firstBaseline are const yet may have to lay the text out
    // again to answer.
    mutable QTextLayout layout_;
    mutable double laidOutWidth_ = -1;
    mutable double height_ = 0;
};

// A picture at one unit per pixel that shrinks proportionally when too wide; for example, 400 x
// 100 pixels offered 200 units measures as 200 x 50.
class ImageItem : public PanelItem {
public:
    explicit ImageItem(const QImage &image) : image_(image) {}

    QSizeF measure(double maxWidth) const override {
        const double w = image_.width(), h = image_.height();
        if (w <= maxWidth || w <= 0) return {w, h};
        return {maxWidth, h * maxWidth / w};
    }

    // drawImage stretches the picture into box, so the scaling happens here rather than through a
    // painter transform.
    void paint(QPainter &painter, const QRectF &box) const override { painter.drawImage(box, image_); }

private:
    QImage image_;
};

// Empty space of a fixed size, used as vertical spacing in columns and horizontal spacing in rows.
class GapItem : public PanelItem {
public:
    GapItem(double width, double height) : size_(width, height) {}
    // Clamped so a gap never reports more width than it is offered; the height is kept as given.
    QSizeF measure(double maxWidth) const override { return {std::min(size_.width(), maxWidth), size_.height()}; }
    void paint(QPainter &, const QRectF &) const override {}

private:
    QSizeF size_;
};

class PaddingItem : public PanelItem {
public:
    PaddingItem(PanelItemPtr child, double left, double right, double top, double bottom)
        : child_(std::move(child)), left_(left), right_(right), top_(top), bottom_(bottom) {}

    // The child gets what is left after the left and right padding, never below 0. For maxWidth
    // 200 with 12 on each side, the child measures at 176 and the result is its width plus 24.
    QSizeF measure(double maxWidth) const override {
        const QSizeF inner = child_->measure(std::max(0.0, maxWidth - left_ - right_));
        return {inner.width() + left_ + right_, inner.height() + top_ + bottom_};
    }

    void paint(QPainter &painter, const QRectF &box) const override {
        // Measures the child again at the same inner width, so it is painted in exactly the box
        // its measure gave; the right and bottom padding simply stay unpainted.
        const QSizeF inner = child_->measure(std::max(0.0, box.width() - left_ - right_));
        child_->paint(painter, QRectF(box.left() + left_, box.top() + top_, inner.width(), inner.height()));
    }

private:
    PanelItemPtr child_;
    double left_, right_, top_, bottom_;
};

class ColumnItem : public PanelItem {
public:
    ColumnItem(std::vector<PanelItemPtr> children, PanelAlign cross)
        : children_(std::move(children)), cross_(cross) {}

    // Every child is offered the full maxWidth. The column is as wide as its widest child and as
    // tall as all child heights added together.
    QSizeF measure(double maxWidth) const override {
        double width = 0, height = 0;
        for (const PanelItemPtr &child : children_) {
            const QSizeF s = child->measure(maxWidth);
            width = std::max(width, s.width());
            height += s.height();
        }
        return {width, height};
    }

    void paint(QPainter &painter, const QRectF &box) const override {
        double y = box.top();
        for (const PanelItemPtr &child : children_) {
            const QSizeF s = child->measure(box.width());
            // Each child is placed across the box by the column's cross alignment, and the next
            // one starts right below it.
            child->paint(painter, QRectF(box.left() + alignedX(cross_, box.width(), s.width()), y, s.width(), s.height()));
            y += s.height();
        }
    }

private:
    std::vector<PanelItemPtr> children_;
    PanelAlign cross_;
};

class RowItem : public ShrinkingItem {
public:
    // Children are measured once here, unbounded. The row's natural width is their sum and its
    // height that of the tallest child. A narrower room scales the whole row through ShrinkingItem
    // instead of measuring the children again.
    explicit RowItem(std::vector<PanelItemPtr> children) : children_(std::move(children)) {
        for (const PanelItemPtr &child : children_) {
            const QSizeF s = child->measure(kUnbounded);
            sizes_.push_back(s);
            width_ += s.width();
            height_ = std::max(height_, s.height());
        }
    }

protected:
    void paintNatural(QPainter &painter) const override {
        double x = 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            // Each child is centred vertically in the row's height: a 10-unit child in a 24-unit
            // row starts at y 7.
            children_[i]->paint(painter, QRectF(QPointF(x, (height_ - sizes_[i].height()) / 2), sizes_[i]));
            x += sizes_[i].width();
        }
    }

private:
    std::vector<PanelItemPtr> children_;
    // Sizes from construction, reused at paint time so the children are not measured again.
    std::vector<QSizeF> sizes_;
};

class SpreadLinesItem : public PanelItem {
public:
    // Every line is measured at its natural size once. need_ is the widest line's start width plus
    // minGap plus end width, and height_ is the sum of each line's taller item.
    SpreadLinesItem(std::vector<std::pair<PanelItemPtr, PanelItemPtr>> lines, double minGap) : minGap_(minGap) {
        for (auto &[start, end] : lines) {
            Line line{std::move(start), std::move(end), {}, {}};
            line.startSize = line.start->measure(kUnbounded);
            line.endSize = line.end->measure(kUnbounded);
            need_ = std::max(need_, line.startSize.width() + minGap_ + line.endSize.width());
            height_ += line.height();
            lines_.push_back(std::move(line));
        }
    }

    // Always full width; the height shrinks by the same factor as the whole block.
    QSizeF measure(double maxWidth) const override { return {maxWidth, height_ * scaleFor(maxWidth)}; }

    void paint(QPainter &painter, const QRectF &box) const override {
        const double scale = scaleFor(box.width());
        // Room in the scaled coordinates. With need_ 300 in a 240-unit box, the scale is 0.8 and
        // room is 300, so each end item still finishes at the right edge of the box.
        const double room = box.width() / scale;
        painter.save();
        painter.translate(box.topLeft());
        painter.scale(scale, scale);
        double y = 0;
        for (const Line &line : lines_) {
            const double height = line.height();
            // Start items sit at the left and end items are pushed to the right edge of room, both
            // centred vertically within the line's height.
            line.start->paint(painter, QRectF(QPointF(0, y + (height - line.startSize.height()) / 2), line.startSize));
            line.end->paint(painter, QRectF(QPointF(room - line.endSize.width(), y + (height - line.endSize.height()) / 2),
                                            line.endSize));
            y += height;
        }
        painter.restore();
    }

private:
    struct Line {
        PanelItemPtr start, end;
        QSizeF startSize, endSize;
        double height() const { return std::max(startSize.height(), endSize.height()); }
    };

    // One factor for the whole block, that of its widest line.
    double scaleFor(double maxWidth) const { return need_ > maxWidth && need_ > 0 ? maxWidth / need_ : 1.0; }

    // One entry per line, with both sizes taken at construction.
    std::vector<Line> lines_;
    double minGap_;
    double need_ = 0;
    double height_ = 0;
};

// Children pinned at fixed x offsets, with their first baselines on one shared line.
class CellsItem : public PanelItem {
public:
    CellsItem(std::vector<PanelCell> cells, double width) : cells_(std::move(cells)), width_(width) {}

    // Each cell is pushed down by the gap between the common baseline and its own, so the height
    // is that of the lowest bottom. Baselines 14 and 18 with heights 20 and 26 give 18 - 14 + 20 =
    // 24 and 18 - 18 + 26 = 26, so the height is 26.
    QSizeF measure(double maxWidth) const override {
        const double baseline = commonBaseline();
        double height = 0;
        for (const PanelCell &cell : cells_)
            height = std::max(height, baseline - cell.child->firstBaseline(cell.width) +
                                          cell.child->measure(cell.width).height());
        // The width is the configured width capped at what is offered; the cell positions
        // themselves are not rescaled.
        return {std::min(width_, maxWidth), height};
    }

    void paint(QPainter &painter, const QRectF &box) const override {
        const double baseline = commonBaseline();
        for (const PanelCell &cell : cells_) {
            const QSizeF s = cell.child->measure(cell.width);
            const double top = box.top() + baseline - cell.child->firstBaseline(cell.width);
            // The cell's x is measured from the box's left edge, and the child is aligned within
            // its own cell width.
            cell.child->paint(painter, QRectF(QPointF(box.left() + cell.x + alignedX(cell.align, cell.width, s.width()), top), s));
        }
    }

    // Reports the shared baseline at any width, so a CellsItem nested in another baseline-aligned
    // container lines up as one unit.
    double firstBaseline(double) const override { return commonBaseline(); }

private:
    // Latin and Arabic faces differ in ascent; the tallest sets the line.
    double commonBaseline() const {
        double baseline = 0;
        for (const PanelCell &cell : cells_) baseline = std::max(baseline, cell.child->firstBaseline(cell.width));
        return baseline;
    }

    std::vector<PanelCell> cells_;
    double width_;
};

class FlexRowItem : public PanelItem {
public:
    FlexRowItem(std::vector<std::pair<int, PanelItemPtr>> cells, std::vector<PanelAlign> aligns)
        : cells_(std::move(cells)), aligns_(std::move(aligns)) {
        // Sum of the flex factors; each cell's room is its share of this total.
        for (const auto &cell : cells_) total_ += cell.first;
    }

    // Each cell is offered maxWidth times its flex over the total. Flexes 6, 2, 2 and 2 over 240
    // units give 120, 40, 40 and 40. The row is as tall as its tallest cell.
    QSizeF measure(double maxWidth) const override {
        double height = 0;
        for (const auto &[flex, child] : cells_)
            height = std::max(height, child->measure(maxWidth * flex / total_).height());
        return {maxWidth, height};
    }

    void paint(QPainter &painter, const QRectF &box) const override {
        const double height = measure(box.width()).height();
        double x = box.left();
        for (size_t i = 0; i < cells_.size(); ++i) {
            const double room = box.width() * cells_[i].first / total_;
            const QSizeF s = cells_[i].second->measure(room);
            // Cells beyond the end of the aligns list default to start.
            const PanelAlign align = i < aligns_.size() ? aligns_[i] : PanelAlign::start;
            cells_[i].second->paint(
                painter, QRectF(QPointF(x + alignedX(align, room, s.width()), box.top() + (height - s.height()) / 2), s));
            x += room;
        }
    }

private:
    std::vector<std::pair<int, PanelItemPtr>> cells_;
    std::vector<PanelAlign> aligns_;
    int total_ = 0;
};

} // namespace

// Wraps the single family in a list, so both overloads share the substitution step.
QFont panelFont(const QString &family, int size, bool bold) { return panelFont(QStringList{family}, size, bold); }

QFont panelFont(const QStringList &families, int size, bool bold) {
    // A family list does not reliably go through the substitutions of a family that is not
    // installed, so each is replaced by its substitutes here.
    QStringList installed;
    // With the heading substitutions installed, {"FunnelDisplay"} becomes {"DejaVu Sans", "Noto
    // Sans"}; a family without substitutes stays as it is.
    for (const QString &family : families) {
        const QStringList substitutes = QFont::substitutes(family);
        installed += substitutes.isEmpty() ? QStringList{family} : substitutes;
    }
    // Removes the repeats that arise when two requested families share a substitute.
    installed.removeDuplicates();
    QFont font;
    font.setFamilies(installed);
    // Pixel size in units; the picture's device pixel ratio of 2 then draws it at twice as many
    // pixels.
    font.setPixelSize(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// Each factory returns the item behind a shared pointer to const, so the same item can be held by
// more than one parent.
PanelItemPtr panelText(const QString &text, const QFont &font) { return std::make_shared<TextItem>(text, font); }
PanelItemPtr panelParagraph(const QString &text, const QFont &font, PanelAlign align) {
    return std::make_shared<ParagraphItem>(text, font, align);
}
PanelItemPtr panelImage(const QImage &image) { return std::make_shared<ImageItem>(image); }
PanelItemPtr panelGap(double width, double height) { return std::make_shared<GapItem>(width, height); }
PanelItemPtr panelPadding(PanelItemPtr child, double left, double right, double top, double bottom) {
    return std::make_shared<PaddingItem>(std::move(child), left, right, top, bottom);
}
PanelItemPtr panelColumn(std::vector<PanelItemPtr> children, PanelAlign cross) {
    return std::make_shared<ColumnItem>(std::move(children), cross);
}
PanelItemPtr panelRow(std::vector<PanelItemPtr> children) { return std::make_shared<RowItem>(std::move(children)); }
PanelItemPtr panelSpreadLines(std::vector<std::pair<PanelItemPtr, PanelItemPtr>> lines, double minGap) {
    return std::make_shared<SpreadLinesItem>(std::move(lines), minGap);
}
PanelItemPtr panelCells(std::vector<PanelCell> cells, double width) {
    return std::make_shared<CellsItem>(std::move(cells), width);
}
PanelItemPtr panelFlexRow(std::vector<std::pair<int, PanelItemPtr>> cells, std::vector<PanelAlign> aligns) {
    return std::make_shared<FlexRowItem>(std::move(cells), std::move(aligns));
}

// Measures the content against the full width, then paints it horizontally centred at the top of a
// white picture.
QImage paintPanel(const ReceiptPanel &panel, double width) {
    const QSizeF size = panel.content ? panel.content->measure(width) : QSizeF(0, 0);
    // Two pixels per unit: a width of 288 units gives 576 pixels. The height is rounded up and is
    // at least one pixel, so an empty panel still yields a valid picture.
    const int pixelWidth = int(std::lround(width * 2));
    const int pixelHeight = std::max(1, int(std::ceil(size.height() * 2)));
    QImage image(pixelWidth, pixelHeight, QImage::Format_RGB32);
    // With the ratio set to 2, the painter works in units and each unit covers two pixels.
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    if (panel.content) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::black);
        // Content narrower than the width, such as a column of short lines, is offset by half the
        // spare room.
        panel.content->paint(painter, QRectF(QPointF((width - size.width()) / 2, 0), size));
    }
    return image;
}

// Works on RGB32 so that each scanline can be read as QRgb values.
QImage greyPicture(const QImage &image) {
    QImage rgb = image;
    if (image.hasAlphaChannel()) {
        // Transparent parts read as the white paper they are printed on.
        rgb = QImage(image.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(QPoint(0, 0), image);
    } else if (image.format() != QImage::Format_RGB32) {
        // Other opaque formats are converted; a picture already in RGB32 is used as it is.
        rgb = image.convertToFormat(QImage::Format_RGB32);
    }
    QImage grey(rgb.width(), rgb.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Adding 0.5 before truncating rounds to the nearest value: pure red (255, 0, 0) gives
            // 76.245 and so 76, and white gives 255.
            const double v = 0.299 * qRed(in[x]) + 0.587 * qGreen(in[x]) + 0.114 * qBlue(in[x]);
            out[x] = uchar(std::min(255, int(v + 0.5)));
        }
    }
    return grey;
}

} // namespace tillora
