// tillora-receipt-png IN.bin OUT.png [58mm|72mm|80mm]
//
// Draws the bytes as the printer would put them on paper: raster bands as dots, text in a 12 x 24
// monospace cell at its positions and sizes, barcodes, feeds and the cut. Without a paper size the
// width of the widest band is taken (576 dots when there is none).

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

struct Segment {
    int x;
    QByteArray text;
    bool bold, underline;
    int height, width;
    int align;
};

struct Band {
    int width;
    QByteArray data;
};

class ReceiptPainter {
public:
    // The canvas is a fixed 60000 dots tall and starts white; result() later crops it to the
    // height actually used, y_, so anything past that height is not drawn.
    explicit ReceiptPainter(int paperDots) : paper_(paperDots), canvas_(paperDots, 60000, QImage::Format_RGB32) {
        canvas_.fill(Qt::white);
        font_.setFamily(QStringLiteral("DejaVu Sans Mono"));
        font_.setPixelSize(20);
        font_.setStyleHint(QFont::Monospace);
    }

    void run(const QByteArray &bytes) {
        // Reads past the end return 0, so a command cut off at the end of the input uses zeros for
        // its missing parameters.
        const auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : uchar(0); };
        for (qsizetype i = 0; i < bytes.size();) {
            const uchar c = uchar(bytes[i]);
            if (c == 0x0A) { lineFeed(); ++i; continue; }
            if (c == 0x1B) {
                const uchar cmd = at(i + 1);
                switch (cmd) {
                // The position is two bytes, low byte first, in dots: 0x40 0x01 gives 320.
                case 0x24: x_ = at(i + 2) | (at(i + 3) << 8); i += 4; continue;
                // Only the low nibble counts, so both 1 and the ASCII digit '1' (0x31) give
                // centring; the result is always 0, 1 or 2.
                case 0x61: align_ = (at(i + 2) & 0x0F) % 3; i += 3; continue;
                case 0x45: bold_ = at(i + 2) & 1; i += 3; continue;
                case 0x2D: underline_ = at(i + 2) != 0; i += 3; continue;
                case 0x33: spacing_ = at(i + 2); i += 3; continue;
                case 0x32: spacing_ = 30; i += 2; continue;
                // Flushes the line, then feeds n more lines at the current spacing: n = 3 with
                // spacing 30 adds 90 dots.
                case 0x64: lineFeed(); y_ += at(i + 2) * spacing_; i += 3; continue;
                // Skips the command byte, the pin byte and the two timing bytes, and marks the
                // pulse on the paper.
                case 0x70: note(QStringLiteral("[drawer pulse]")); i += 5; continue;
                // The band is always read as 3 bytes per column, and the mode byte is not looked
                // at; n is two bytes, low byte first.
                case 0x2A: {
                    const int n = at(i + 3) | (at(i + 4) << 8);
                    bands_.push_back({n, bytes.mid(i + 5, 3 * n)});
                    i += 5 + 3 * n;
                    continue;
                }
                // Any other ESC command is taken to have one parameter byte.
                default: i += 3; continue;
                }
            }
            if (c == 0x1D) {
                const uchar cmd = at(i + 1);
                // The low nibble is the height multiplier and the high nibble the width
                // multiplier, each plus one: 0x11 doubles both.
                if (cmd == 0x21) { height_ = (at(i + 2) & 0x0F) + 1; width_ = (at(i + 2) >> 4) + 1; i += 3; continue; }
                if (cmd == 0x56) { cut(); i += 3; continue; }
                if (cmd == 0x6B) {
                    // The barcode data starts after the type byte and runs to a NUL, or to the end
                    // of the input when there is none.
                    qsizetype end = bytes.indexOf('\0', i + 3);
                    if (end < 0) end = bytes.size();
                    barcode(bytes.mid(i + 3, end - i - 3));
                    i = end + 1;
                    continue;
                }
                i += 3;
                continue;
            }
            // FS commands are skipped as two bytes.
            if (c == 0x1C) { i += 2; continue; }
            // Text: gather the run up to the next command.
            qsizetype end = i;
            while (end < bytes.size() && uchar(bytes[end]) >= 0x20) ++end;
            // A control byte with no case above is dropped.
            if (end == i) { ++i; continue; }
            segments_.push_back({x_, bytes.mid(i, end - i), bold_, underline_, height_, width_, align_});
            // Later text on the same line follows on from this run: 12 dots per character, times
            // the width multiplier.
            x_ += int((end - i) * 12 * width_);
            i = end;
        }
        // Draws the last line even when the input does not end with a line feed.
        lineFeed();
    }

    QImage result() const {
        const int margin = 16;
        // The paper sits in a grey 16-dot frame.
        QImage out(paper_ + 2 * margin, y_ + 2 * margin, QImage::Format_RGB32);
        out.fill(QColor(0xD0, 0xD0, 0xD0));
        QPainter p(&out);
        p.drawImage(QPoint(margin, margin), canvas_, QRect(0, 0, paper_, y_));
        return out;
    }

private:
    // Draws the queued bands, centred, and then the text, all at y_. It moves y_ down by the
    // tallest item on the line, but never less than the line spacing, and sets x back to 0.
    void lineFeed() {
        int lineHeight = 0;
        for (const Band &band : bands_) {
            const int left = (paper_ - band.width) / 2;
            for (int col = 0; col < band.width; ++col)
                for (int bit = 0; bit < 24; ++bit)
                    if (uchar(band.data[col * 3 + bit / 8]) & (0x80 >> (bit % 8)))
                        setDot(left + col, y_ + bit);
            // Each band is 24 dots high.
            lineHeight = std::max(lineHeight, 24);
        }
        std::vector<Segment> shown;
        for (const Segment &s : segments_)
            if (!s.text.isEmpty()) shown.push_back(s);
        int shift = 0;
        // A whole-line text starts at 0 and is placed by the justification.
        if (shown.size() == 1 && shown[0].x == 0 && shown[0].align != 0) {
            const int w = int(shown[0].text.size()) * 12 * shown[0].width;
            // For example, 10 characters at single width on 384-dot paper are 120 dots wide, so
            // centring shifts them by 132 and right alignment by 264.
            shift = shown[0].align == 1 ? (paper_ - w) / 2 : paper_ - w;
        }
        // Characters sit on the bottom of the line, so the line is as tall as its tallest text.
        for (const Segment &s : shown) lineHeight = std::max(lineHeight, 24 * s.height);
        QPainter p(&canvas_);
        p.setPen(Qt::black);
        for (const Segment &s : shown) {
            QFont f = font_;
            f.setBold(s.bold);
            p.setFont(f);
            for (int k = 0; k < s.text.size(); ++k) {
                const double cx = s.x + shift + k * 12.0 * s.width;
                p.save();
                p.translate(cx, y_ + lineHeight - 24 * s.height);
                // Each glyph is drawn in a 12 x 24 cell that is stretched by the segment's
                // multipliers.
                p.scale(s.width, s.height);
                p.drawText(QRectF(0, 0, 12, 24), Qt::AlignCenter, QString(QChar(uchar(s.text[k]))));
                p.restore();
            }
            if (s.underline)
                p.fillRect(QRectF(s.x + shift, y_ + lineHeight - 2, s.text.size() * 12.0 * s.width, 2), Qt::black);
        }
        const bool empty = bands_.empty() && shown.empty();
        // A line with nothing on it still moves down by the spacing.
        y_ += empty ? spacing_ : std::max(lineHeight, spacing_);
        segments_.clear();
        bands_.clear();
        x_ = 0;
    }

    void barcode(const QByteArray &data) {
        lineFeed();
        // Not the real symbology: a pattern from the bytes, enough to see where it prints.
        const int width = int(data.size() + 2) * 16;
        int x = (paper_ - width) / 2;
        QPainter p(&canvas_);
        for (int k = -1; k <= data.size(); ++k) {
            const uchar v = k < 0 || k == data.size() ? uchar('*') : uchar(data[k]);
            for (int bit = 0; bit < 8; ++bit) {
                // A set bit gives an 80-dot-tall bar, starting from the lowest bit.
                if (v & (1 << bit)) p.fillRect(QRect(x, y_, 2, 80), Qt::black);
                x += 2;
            }
        }
        p.setFont(font_);
        p.drawText(QRect(0, y_ + 82, paper_, 24), Qt::AlignHCenter, QString::fromLatin1(data));
        // This covers the 80-dot bars, a 2-dot gap, the 24-dot line of text and a little space
        // below.
        y_ += 110;
    }

    void cut() {
        lineFeed();
        QPainter p(&canvas_);
        p.setPen(QPen(Qt::gray, 2, Qt::DashLine));
        // A dashed grey line in the middle of a 20-dot gap marks the cut.
        p.drawLine(0, y_ + 10, paper_, y_ + 10);
        y_ += 20;
    }

    void note(const QString &text) {
        lineFeed();
        QPainter p(&canvas_);
        p.setPen(Qt::gray);
        p.setFont(font_);
        p.drawText(QRect(0, y_, paper_, 24), Qt::AlignHCenter, text);
        y_ += 24;
    }

    void setDot(int x, int y) {
        // Dots outside the paper width or the canvas height are ignored.
        if (x >= 0 && x < paper_ && y >= 0 && y < canvas_.height()) canvas_.setPixel(x, y, qRgb(0, 0, 0));
    }

    int paper_;
    QImage canvas_;
    QFont font_;
    int y_ = 0, x_ = 0, align_ = 0, spacing_ = 30, height_ = 1, width_ = 1;
    bool bold_ = false, underline_ = false;
    std::vector<Segment> segments_;
    std::vector<Band> bands_;
};

// Finds the largest column count n among the headers of 24-dot band commands (ESC * 0x21).
int widestBand(const QByteArray &bytes) {
    int widest = 0;
    for (qsizetype i = bytes.indexOf("\x1B\x2A\x21"); i >= 0 && i + 4 < bytes.size();
         i = bytes.indexOf("\x1B\x2A\x21", i + 5)) {
        const int n = uchar(bytes[i + 3]) | (uchar(bytes[i + 4]) << 8);
        widest = std::max(widest, n);
        // Together with the +5 in the next search, this starts that search after the band's data,
        // so raster bytes are not read as a header.
        i += 3 * n;
    }
    return widest;
}

} // namespace

int main(int argc, char **argv) {
    // Uses the offscreen platform unless another one is set, so the tool runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tillora-receipt-png IN.bin OUT.png [58mm|72mm|80mm]\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray bytes = in.readAll();
    int paper = widestBand(bytes);
    if (argc > 3) {
        const QByteArray size(argv[3]);
        // 58mm gives 384 dots and 80mm gives 576; any other value, 72mm included, gives 512.
        paper = size == "58mm" ? 384 : size == "80mm" ? 576 : 512;
    }
    // With no band in the input and no size given, the paper is 576 dots wide.
    if (paper <= 0) paper = 576;
    ReceiptPainter painter(paper);
    painter.run(bytes);
    if (!painter.result().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
