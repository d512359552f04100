#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>

#include "receipts/escpos_builder.h"
#include "receipts/print_style.h"
#include "receipts/receipt_panel.h"

namespace tillora {

// Finished ESC/POS bytes of the rendered sections that do not change between sales, kept for the run.
class PrintImageCache {
public:
    PrintImageCache() = delete;
    static std::optional<Bytes> get(const QString &key);
    static void set(const QString &key, const Bytes &bytes);
    static void clear();
};

QFuture<Bytes> shopDetailImageBytes();
QFuture<Bytes> taxDetailsImageBytes();
QFuture<Bytes> rowTitleArabic();
QFuture<Bytes> billCalculationImage(const QString &currencyCode, const QString &subtotal, const QString &taxRate,
                                    const QString &taxLabel, const QString &netTotal, const QString &tax,
                                    double discount);
// Renders the three fixed sections, one after the other, each only on a cache miss.
QFuture<void> cachePrintItems();

// The grey picture of a panel laid out in a white box as wide as the paper's dots (half as many
// units at device pixel ratio 2).
QFuture<QImage> widgetToWideImage(const ReceiptPanel &panel, PaperSize paper);

// Secondary-language labels of the sections: language code -> label key -> text.
const QHash<QString, QHash<QString, QString>> &languageValues();

// Where the downloaded logo of a stored logo name is, when it has been downloaded. The download
// service installs this at start; without it receipts print no logo.
using LogoFileLocator = std::function<std::optional<QString>(const QString &logoName)>;
void setLogoFileLocator(LogoFileLocator locator);

// The same sections for a given paper, done at once; they throw on failure. A receipt reads the
// paper once and builds every part for it.
namespace sections {
Bytes shopDetail(PaperSize paper);
Bytes taxDetails(PaperSize paper);
Bytes rowTitles(PaperSize paper);
Bytes billCalculation(PaperSize paper, const QString &currencyCode, const QString &subtotal, const QString &taxRate,
                      const QString &taxLabel, const QString &netTotal, const QString &tax, double discount);
// A row of text columns; when Latin-1 cannot carry its text (an Arabic name), the row as the
// printer would lay it out, rendered as a picture, after which the builder forgets its style.
Bytes textRowOrImage(EscPosBuilder &builder, const std::vector<PrintColumn> &columns);
Bytes textLineOrImage(EscPosBuilder &builder, const QString &text, const PrintStyle &style = {});
// Appends a rendered section to a receipt; the section leaves the printer centred.
void appendSection(Bytes &to, EscPosBuilder &builder, const Bytes &section);
} // namespace sections

// Test hook: called with "shopDetail", "taxDetails", "rowTitles", "billCalculation" or "textRow"
// each time a panel is rendered. Pass nullptr to remove it.
void setSectionRenderObserver(std::function<void(const QString &section)> observer);

} // namespace tillora
