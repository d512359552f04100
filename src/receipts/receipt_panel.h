#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace tillora {

// A small off-screen layout for the rendered receipt sections: items measured against the width
// they are given and painted with QPainter, in logical units (two pixels each on the picture).
class PanelItem {
public:
    virtual ~PanelItem() = default;
    // The size taken when at most maxWidth units are free.
    virtual QSizeF measure(double maxWidth) const = 0;
    // Paints into box, whose size is what measure gave for box.width().
    virtual void paint(QPainter &painter, const QRectF &box) const = 0;
    // Distance from the top to the first line's baseline, for items that hold text; 0 otherwise.
    virtual double firstBaseline(double maxWidth) const {
        Q_UNUSED(maxWidth);
        return 0;
    }
};
using PanelItemPtr = std::shared_ptr<const PanelItem>;

enum class PanelAlign { start, center, end };

// A font of the panels at a size in units; hinting is off so layouts scale evenly.
QFont panelFont(const QString &family, int size, bool bold = false);
// The families tried in order, for text that mixes scripts.
QFont panelFont(const QStringList &families, int size, bool bold = false);

// One line of text at its natural width; scaled down evenly when wider than its room.
PanelItemPtr panelText(const QString &text, const QFont &font);
// Text wrapped to the room it is given, each line aligned.
PanelItemPtr panelParagraph(const QString &text, const QFont &font, PanelAlign align);
// A picture shown at one unit per pixel, scaled down evenly when wider than its room.
PanelItemPtr panelImage(const QImage &image);
PanelItemPtr panelGap(double width, double height);
PanelItemPtr panelPadding(PanelItemPtr child, double left, double right, double top = 0, double bottom = 0);
// Children top to bottom, aligned across; as wide as the widest.
PanelItemPtr panelColumn(std::vector<PanelItemPtr> children, PanelAlign cross);
// Children side by side at their natural widths, centred vertically.
PanelItemPtr panelRow(std::vector<PanelItemPtr> children);
// Lines top to bottom, each with its first item at the start and its second at the end, taking the
// whole room. When a line does not fit with minGap between its items, the whole block is scaled down
// by that line's factor: the end never gets clipped and the lines keep their sizes relative to each other.
PanelItemPtr panelSpreadLines(std::vector<std::pair<PanelItemPtr, PanelItemPtr>> lines, double minGap);

// A cell of panelCells: the room from x to x + width, the child aligned in it.
struct PanelCell {
    double x;
    double width;
    PanelItemPtr child;
    PanelAlign align = PanelAlign::start;
};
// Cells at fixed places across the room, their first baselines on one line.
PanelItemPtr panelCells(std::vector<PanelCell> cells, double width);
// Cells sharing the room by their flex factors, centred vertically.
PanelItemPtr panelFlexRow(std::vector<std::pair<int, PanelItemPtr>> cells, std::vector<PanelAlign> aligns);

// The root of a rendered section: content centred in a white box `width` units wide.
struct ReceiptPanel {
    PanelItemPtr content;
};

// The panel painted at device pixel ratio 2: 2 x width pixels wide, white, opaque.
QImage paintPanel(const ReceiptPanel &panel, double width);
// Grey of every pixel as 0.299 R + 0.587 G + 0.114 B, rounded.
QImage greyPicture(const QImage &image);

} // namespace tillora
