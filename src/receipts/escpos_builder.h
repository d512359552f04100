#pragma once

#include <stdexcept>

#include <QImage>
#include <QString>
#include <QStringList>

#include "receipts/print_style.h"

namespace tillora {

enum class PaperSize { mm58, mm72, mm80 };

// A failed printer operation: a bad row, column or barcode. The bytes being built are abandoned.
class EscPosError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text with a character the printer's Latin-1 text mode cannot carry.
class EncodingError : public EscPosError {
public:
    using EscPosError::EscPosError;
};

// Builds ESC/POS bytes for one paper width. Each operation returns its bytes for the caller to
// concatenate; the only state is the style the printer is assumed to be in after those bytes.
class EscPosBuilder {
public:
    static constexpr int columnGap = 5;

    explicit EscPosBuilder(PaperSize paper);

    PaperSize paper() const { return paper_; }
    const PrintStyle &currentStyle() const { return style_; }
    int dotsPerLine() const;
    int charsPerLine() const;
    // Dots taken by one character of the style; a real number on 72 mm paper.
    double charWidth(const PrintStyle &style) const;
    // Grid position in dots of column index 0..12.
    double position(int index) const;
    // Bytes of the style at width one that fit in a column.
    int capacity(int index, int width, const PrintStyle &style) const;

    // After bytes from elsewhere (a rendered section) the printer's style is unknown: the next style
    // change restates every field, so a text line never inherits the section's centring.
    void forgetStyle() { styleKnown_ = false; }

    Bytes applyStyle(const PrintStyle &style);
    Bytes textAt(const Bytes &encoded, const PrintStyle &style, int index = 0, int width = 12);
    Bytes textLine(const QString &text, const PrintStyle &style = {});
    Bytes row(const std::vector<PrintColumn> &columns);
    Bytes rule();
    Bytes blankLines(int n) const;
    Bytes feed(int n) const;
    Bytes cut() const;
    Bytes drawerPulse() const;
    Bytes code39(const QStringList &chars);
    // 24-dot raster bands of a grey picture (0 black .. 255 white). Pass Grayscale8 (the sections
    // pass greyPicture); other formats go through Qt's own grey conversion.
    Bytes image(const QImage &picture);
    // Latin-1 bytes; control characters become spaces so user text cannot drive the printer.
    static Bytes encode(const QString &text);

private:
    PaperSize paper_;
    PrintStyle style_;
    bool styleKnown_ = true;
};

} // namespace tillora
