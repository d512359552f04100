/*
 * Turns receipt content into ESC/POS bytes for one paper width. encode maps text to Latin-1,
 * position and textAt place it in dots on a twelve-column grid, and applyStyle emits only the
 * style fields that differ from the tracked style_. row splits a line into cells and wraps
 * overflowing text onto further lines. Every method returns new bytes; callers must concatenate
 * them in the order produced, or style_ no longer matches the printer.
 */
#include "receipts/escpos_builder.h"

#include <cmath>
#include <numeric>

#include <QRegularExpression>

namespace tillora {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t GS = 0x1D;
constexpr uint8_t FS = 0x1C;
constexpr uint8_t LF = 0x0A;

void append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

PrintStyle centered() {
    PrintStyle s;
    s.align = PrintAlign::center;
    return s;
}

} // namespace

PrintColumn::PrintColumn(int width, QString text, PrintStyle style)
    : width(width), text(std::move(text)), style(style) {
    // Widths are twelfths of a line, so a column spans from one grid step to the whole line.
    if (width < 1 || width > 12) throw EscPosError("Column width must be between 1..12");
}

PrintColumn PrintColumn::fromEncoded(int width, Bytes encoded, PrintStyle style) {
    PrintColumn c(width, {}, style);
    // row prints these bytes as given in place of encoding the text, which stays empty.
    c.encoded = std::move(encoded);
    return c;
}

EscPosBuilder::EscPosBuilder(PaperSize paper) : paper_(paper) {}

// 72 mm paper, and any value outside the enumeration, falls through to 512 dots.
int EscPosBuilder::dotsPerLine() const {
    switch (paper_) {
    case PaperSize::mm58: return 384;
    case PaperSize::mm80: return 576;
    case PaperSize::mm72: break;
    }
    return 512;
}

int EscPosBuilder::charsPerLine() const {
    switch (paper_) {
    case PaperSize::mm58: return 32;
    case PaperSize::mm80: return 48;
    case PaperSize::mm72: break;
    }
    return 42;
}

double EscPosBuilder::charWidth(const PrintStyle &style) const {
    // For example 576 / 48 = 12 dots on 80 mm paper, about 12.19 on 72 mm, doubled for a width-2
    // style.
    return double(dotsPerLine()) / double(charsPerLine()) * style.width;
}

double EscPosBuilder::position(int index) const {
    // One dot short of each twelfth except at 0; on 80 mm paper index 6 is 6 * 576 / 12 - 1 = 287
    // and index 12 is 575.
    return index == 0 ? 0.0 : double(index) * dotsPerLine() / 12.0 - 1.0;
}

int EscPosBuilder::capacity(int index, int width, const PrintStyle &style) const {
    // The column gap stays free at the cell's right edge. Index 0, width 6, width-1 style on 80
    // mm: room is 287 - 5 - 0 = 282, and floor(282 / 12) = 23 bytes.
    const double room = position(index + width) - columnGap - position(index);
    return std::max(0, int(std::floor(room / charWidth(style))));
}

Bytes EscPosBuilder::applyStyle(const PrintStyle &style) {
    Bytes out;
    // An unknown style writes every field once and is known from then on.
    const bool restate = !styleKnown_;
    styleKnown_ = true;
    if (restate || style.align != style_.align) {
        // The byte is 0x30 plus the enum position: 0x30, 0x31 and 0x32 for left, center and right.
        out.insert(out.end(), {ESC, 0x61, uint8_t(0x30 + int(style.align))});
        style_.align = style.align;
    }
    if (restate || style.bold != style_.bold) {
        out.insert(out.end(), {ESC, 0x45, uint8_t(style.bold ? 1 : 0)});
        style_.bold = style.bold;
    }
    if (restate || style.underline != style_.underline) {
        out.insert(out.end(), {ESC, 0x2D, uint8_t(style.underline ? 1 : 0)});
        style_.underline = style.underline;
    }
    if (restate || style.height != style_.height || style.width != style_.width) {
        // One byte holds both multipliers: height 2 and width 3 give (2 - 1) + 16 * (3 - 1) = 33.
        out.insert(out.end(), {GS, 0x21, uint8_t((style.height - 1) + 16 * (style.width - 1))});
        style_.height = style.height;
        style_.width = style.width;
    }
    // These two bytes follow every style block, even when no field changed.
    out.insert(out.end(), {FS, 0x2E});
    return out;
}

Bytes EscPosBuilder::textAt(const Bytes &encoded, const PrintStyle &style, int index, int width) {
    long dot = 0;
    // A full-width cell starts at dot 0 and leaves placement to the printer's alignment; narrower
    // cells compute their own start.
    if (width != 12) {
        double from = position(index);
        const double to = position(index + width);
        const double length = double(encoded.size()) * charWidth(style);
        // On 80 mm, index 6, width 6, five width-1 bytes start at 575 - 5 - 60 = 510.
        if (style.align == PrintAlign::right)
            from = to - columnGap - length;
        else if (style.align == PrintAlign::center)
            from = from + (to - columnGap - from) / 2 - length / 2;
        // Text wider than its cell could start left of the line, so the start clamps to 0.
        if (from < 0) from = 0;
        dot = std::lround(from); // halves away from zero
    }
    // The start dot goes out low byte first, before the style and the text.
    Bytes out{ESC, 0x24, uint8_t(dot & 0xFF), uint8_t((dot >> 8) & 0xFF)};
    append(out, applyStyle(style));
    append(out, encoded);
    return out;
}

Bytes EscPosBuilder::textLine(const QString &text, const PrintStyle &style) {
    Bytes out = textAt(encode(text), style, 0, 12);
    out.push_back(LF);
    return out;
}

Bytes EscPosBuilder::row(const std::vector<PrintColumn> &columns) {
    const int total = std::accumulate(columns.begin(), columns.end(), 0,
                                      [](int sum, const PrintColumn &c) { return sum + c.width; });
    if (total != 12) throw EscPosError("Total columns width must be equal to 12");

    struct Cell {
        int index;
        int width;
        int capacity;
        PrintStyle style;
        Bytes bytes;
    };
    // Everything that can fail is settled before any style is emitted.
    std::vector<Cell> cells;
    int index = 0;
    for (const PrintColumn &c : columns) {
        // Encoding happens here, so an EncodingError also comes before any output.
        Cell cell{index, c.width, capacity(index, c.width, c.style), c.style,
                  c.encoded ? *c.encoded : encode(c.text)};
        // A cell that holds no character would never finish its overflow lines.
        if (cell.capacity < 1 && !cell.bytes.empty())
            throw EscPosError("Column is too narrow for its text");
        cells.push_back(std::move(cell));
        index += c.width;
    }

    Bytes out;
    bool overflow = true;
    // Each pass prints one physical line, with each cell emitting its next capacity bytes. Another
    // pass follows while any cell had more left. An emptied cell still emits its position and
    // style, with no text.
    while (overflow) {
        overflow = false;
        for (Cell &cell : cells) {
            Bytes now;
            // Text exactly as long as the capacity is taken whole and needs no further pass.
            if (cell.bytes.size() > size_t(cell.capacity)) {
                now.assign(cell.bytes.begin(), cell.bytes.begin() + cell.capacity);
                cell.bytes.erase(cell.bytes.begin(), cell.bytes.begin() + cell.capacity);
                overflow = true;
            } else {
                now.swap(cell.bytes);
            }
            append(out, textAt(now, cell.style, cell.index, cell.width));
        }
        out.push_back(LF);
    }
    return out;
}

// One dash per character the paper holds, in the default style.
Bytes EscPosBuilder::rule() { return textLine(QString(charsPerLine(), QLatin1Char('-'))); }

Bytes EscPosBuilder::blankLines(int n) const { return n < 1 ? Bytes{} : Bytes(size_t(n), LF); }

Bytes EscPosBuilder::feed(int n) const {
    // A count that does not fit in one byte produces no bytes at all.
    if (n < 0 || n > 255) return {};
    return {ESC, 0x64, uint8_t(n)};
}

Bytes EscPosBuilder::cut() const { return {LF, LF, LF, LF, LF, GS, 0x56, 0x30}; }

Bytes EscPosBuilder::drawerPulse() const { return {ESC, 0x70, 0x30, 0x33, 0x30}; }

Bytes EscPosBuilder::code39(const QStringList &chars) {
    if (chars.isEmpty()) throw EscPosError("Barcode: Wrong data range");
    // The pattern matches exactly one character, so an empty or longer entry is rejected too.
    static const QRegularExpression valid(QStringLiteral("^[0-9A-Z $%*+\\-./]$"));
    Bytes data;
    for (const QString &c : chars) {
        if (!valid.match(c).hasMatch()) throw EscPosError("Barcode: Data is not valid");
        data.push_back(uint8_t(c.at(0).unicode()));
    }
    // The barcode leaves style_ centred, so the next text restates alignment only if it differs.
    Bytes out = applyStyle(centered());
    out.insert(out.end(), {GS, 0x48, 0x02, GS, 0x6B, 0x04});
    append(out, data);
    out.push_back(0x00);
    return out;
}

Bytes EscPosBuilder::image(const QImage &picture) {
    const QImage grey = picture.format() == QImage::Format_Grayscale8
                            ? picture
                            : picture.convertToFormat(QImage::Format_Grayscale8);
    // A null picture gives width and height 0 and still emits one empty band.
    const int w = grey.isNull() ? 0 : grey.width();
    const int h = grey.isNull() ? 0 : grey.height();
    // The height always gains padding, so there is one band more than full 24-dot bands.
    const int bands = h / 24 + 1;

    Bytes out = applyStyle(centered());
    out.insert(out.end(), {ESC, 0x33, 0x00});
    for (int band = 0; band < bands; ++band) {
        out.insert(out.end(), {ESC, 0x2A, 0x21, uint8_t(w & 0xFF), uint8_t((w >> 8) & 0xFF)});
        for (int x = 0; x < w; ++x) {
            // Each column takes three bytes for its 24 rows, the top row in the high bit of the
            // first byte.
            for (int slice = 0; slice < 3; ++slice) {
                uint8_t packed = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int y = band * 24 + slice * 8 + bit;
                    // A dot where the grey is below 128; padding rows carry no dots.
                    if (y < h && grey.constScanLine(y)[x] < 128) packed |= uint8_t(0x80 >> bit);
                }
                out.push_back(packed);
            }
        }
        out.push_back(LF);
    }
    out.insert(out.end(), {ESC, 0x32});
    return out;
}

Bytes EscPosBuilder::encode(const QString &text) {
    Bytes out;
    out.reserve(size_t(text.size()));
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        switch (c) {
        // Right single quote, acute accent, right guillemet and bullet become printable
        // look-alikes before the range check.
        case 0x2019: case 0x00B4: c = u'\''; break;
        case 0x00BB: c = u'"'; break;
        case 0x2022: c = u'.'; break;
        default:
            // ESC, GS and the like in a name could cut the paper or open the drawer.
            if (c < 0x20 || c == 0x7F) c = u' ';
            break;
        }
        // Any UTF-16 unit above 0xFF, including each half of a surrogate pair, fails the whole
        // text; the message gives four hex digits, such as U+20AC.
        if (c > 0xFF)
            throw EncodingError(QStringLiteral("Text cannot be printed: character U+%1 is outside Latin-1")
                                    .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                    .toStdString());
        out.push_back(uint8_t(c));
    }
    return out;
}

} // namespace tillora
