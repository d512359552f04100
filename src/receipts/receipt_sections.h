#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>

#include "receipts/print_style.h"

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

// Where the downloaded logo of a stored logo name is, when it has been downloaded. The download
// service installs this at start; without it receipts print no logo.
using LogoFileLocator = std::function<std::optional<QString>(const QString &logoName)>;
void setLogoFileLocator(LogoFileLocator locator);

} // namespace tillora
