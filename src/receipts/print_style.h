#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "models/record.h"

namespace tillora {

// Printer bytes as sent to the printer.
using Bytes = std::vector<uint8_t>;

enum class PrintAlign { left, center, right };

// The text style of a printed cell; height and width are size multipliers 1..8.
struct PrintStyle : CopyWith<PrintStyle> {
    bool bold = false;
    bool underline = false;
    PrintAlign align = PrintAlign::left;
    int height = 1;
    int width = 1;

    bool operator==(const PrintStyle &o) const {
        return bold == o.bold && underline == o.underline && align == o.align && height == o.height &&
               width == o.width;
    }
};

// One cell of a row, width in twelfths of the line; made from a text or from encoded bytes.
struct PrintColumn {
    PrintColumn(int width, QString text = {}, PrintStyle style = {});
    static PrintColumn fromEncoded(int width, Bytes encoded, PrintStyle style = {});

    int width;
    QString text;
    std::optional<Bytes> encoded;
    PrintStyle style;
};

} // namespace tillora
