/*
 * Builds the receipt sections that are printed as pictures and turns them into printer bytes. Each
 * section makes a ReceiptPanel from the store, tax and language settings; renderSection paints it
 * at the paper's dot width, greys it and hands it to EscPosBuilder::image. Shop details, tax
 * details and row titles go through a process-wide PrintImageCache keyed by every setting that
 * changes their look, while the bill calculation is rendered on every call. Text rows the builder
 * cannot encode fall back to renderedRow, a picture laid out on the printer's own column grid. The
 * QFuture wrappers do their work at once on the calling thread and return a future that is already
 * finished or failed.
 */
#include "receipts/receipt_sections.h"

#include <exception>

#include <QDateTime>
#include <QFileInfo>

#include "configs/main_db.h"
#include "kevra/future.h"
#include "receipts/receipt_configs.h"
#include "receipts/receipt_fonts.h"
#include "utils/formatting.h"

namespace tillora {

namespace {

// Storage behind PrintImageCache: a function-local static created on first use that lasts for the
// life of the process, emptied only by clear.
QHash<QString, Bytes> &cacheMap() {
    static QHash<QString, Bytes> map;
    return map;
}

// Empty until setLogoFileLocator is called; while it is empty, logoFile finds no logo and shop
// details print without one.
LogoFileLocator &logoLocator() {
    static LogoFileLocator locator;
    return locator;
}

// Called with the section's name each time renderSection actually paints, which for cached
// sections happens only on a cache miss.
std::function<void(const QString &)> &renderObserver() {
    static std::function<void(const QString &)> observer;
    return observer;
}

// Joins the parts of a cache key; a unit separator cannot come from a typed setting.
const QChar kKeySeparator(0x1F);

// Used in cache keys so each paper size has its own entries; mm72 and any unlisted value give
// "72mm".
QString paperName(PaperSize paper) {
    switch (paper) {
    case PaperSize::mm58: return QStringLiteral("58mm");
    case PaperSize::mm80: return QStringLiteral("80mm");
    case PaperSize::mm72: break;
    }
    return QStringLiteral("72mm");
}

// Half the printer's dots per line, because paintPanel draws two pixels per unit: the picture
// comes out one pixel per dot across the paper.
double panelWidth(PaperSize paper) { return EscPosBuilder(paper).dotsPerLine() / 2.0; }

// The labels of the stored secondary language when the receipt shows them. A language without
// labels prints like the switch were off rather than failing every receipt.
const QHash<QString, QString> *secondaryLabels(QString *keyPart) {
    // Stays null when the switch is off or when the stored language has no entry in
    // languageValues.
    const QHash<QString, QString> *labels = nullptr;
    if (MainDB::showSecondaryLangInReceipt()) {
        const auto &all = languageValues();
        const auto it = all.constFind(MainDB::systemSecondaryLanguage());
        if (it != all.constEnd()) labels = &it.value();
    }
    // The key part names the language only when labels will print, so turning the switch on or
    // off, or choosing a language without labels, moves the sections to different cache entries.
    // keyPart may be null when no key is built.
    if (keyPart) *keyPart = labels ? MainDB::systemSecondaryLanguage() : QString();
    return labels;
}

Bytes renderSection(const QString &name, const ReceiptPanel &panel, PaperSize paper) {
    if (renderObserver()) renderObserver()(name);
    EscPosBuilder builder(paper);
    return builder.image(greyPicture(paintPanel(panel, panelWidth(paper))));
}

template <typename Render>
Bytes cachedSection(const QString &key, Render render) {
    // A hit returns the stored bytes without rendering. If render throws, nothing is stored and
    // the exception reaches the caller.
    if (const auto hit = PrintImageCache::get(key)) return *hit;
    Bytes bytes = render();
    PrintImageCache::set(key, bytes);
    return bytes;
}

template <typename T, typename Make>
QFuture<T> futureOf(Make make) {
    try {
        if constexpr (std::is_void_v<T>) {
            make();
            return kevra::readyFuture();
        } else {
            return kevra::readyFuture<T>(make());
        }
    } catch (...) {
        return kevra::failedFuture<T>(std::current_exception());
    }
}

QFont heading(int size, bool bold = false) { return panelFont(kReceiptHeadingFamily, size, bold); }
QFont arabic(int size, bool bold = false) { return panelFont(kReceiptArabicFamily, size, bold); }
QFont body(int size, bool bold = false) { return panelFont(kReceiptBodyFamily, size, bold); }

struct LogoFile {
    QString path;
    QString state; // part of the cache key: which file, and which version of it
};

// There is no logo when the name is empty, no locator is set, the locator finds nothing, or the
// path is not a regular file.
std::optional<LogoFile> logoFile(const QString &logoName) {
    if (logoName.isEmpty() || !logoLocator()) return std::nullopt;
    const std::optional<QString> path = logoLocator()(logoName);
    if (!path) return std::nullopt;
    const QFileInfo info(*path);
    if (!info.isFile()) return std::nullopt;
    // The state is the path, the byte size and the modification time in milliseconds, joined by
    // colons. Replacing the file under the same name therefore changes the key and renders the
    // logo again.
    return LogoFile{*path, *path + QLatin1Char(':') + QString::number(info.size()) + QLatin1Char(':') +
                               QString::number(info.lastModified().toMSecsSinceEpoch())};
}

// True when every UTF-16 unit fits in Latin-1; empty text counts as Latin-1.
bool isLatin1(const QString &text) {
    for (const QChar ch : text)
        if (ch.unicode() > 0xFF) return false;
    return true;
}

// Right maps to end; left, and any other value, maps to start.
PanelAlign panelAlign(PrintAlign align) {
    switch (align) {
    case PrintAlign::center: return PanelAlign::center;
    case PrintAlign::right: return PanelAlign::end;
    case PrintAlign::left: break;
    }
    return PanelAlign::start;
}

// The row laid out on the printer's own grid: each column's text in the dots the printer would
// give it, wrapped inside them, in a type about the printer's 24-dot line.
Bytes renderedRow(PaperSize paper, const std::vector<PrintColumn> &columns) {
    // The builder serves only to look up column positions in dots; nothing is written to it.
    const EscPosBuilder grid(paper);
    const double width = panelWidth(paper);
    std::vector<PanelCell> cells;
    int index = 0;
    for (const PrintColumn &column : columns) {
        // Pre-encoded bytes are read one byte per character through Latin-1, so each byte keeps
        // its value as the character code.
        QString text = column.encoded ? QString::fromLatin1(reinterpret_cast<const char *>(column.encoded->data()),
                                                            qsizetype(column.encoded->size()))
                                      : column.text;
        // The same substitutions as the text path, so both print the same characters.
        for (QChar &ch : text)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) ch = QLatin1Char(' ');
        // A column 12 wide takes the whole row. Otherwise the positions come from the grid in dots
        // and are halved into units; the room stops columnGap dots short of the next column and is
        // at least 1 unit.
        double x = 0, room = width;
        if (column.width != 12) {
            x = grid.position(index) / 2;
            room = std::max(1.0, (grid.position(index + column.width) - EscPosBuilder::columnGap) / 2 - x);
        }
        // The index advances before empty columns are skipped, so later columns keep their grid
        // positions.
        index += column.width;
        if (text.isEmpty()) continue;
        const PrintStyle &style = column.style;
        // Latin text in the printer's cell width; other scripts a little larger, as they need it.
        const bool latin = isLatin1(text);
        const QStringList families = latin ? QStringList{kReceiptMonoFamily}
                                           : QStringList{QFont::substitute(kReceiptArabicFamily), kReceiptMonoFamily};
        // The size scales with the style height: height 2 gives 20 units for Latin-1 text and 24
        // for other scripts. Text outside Latin-1 tries the first substitute of the Arabic family
        // before the monospace face.
        QFont font = panelFont(families, (latin ? 10 : 12) * style.height, style.bold);
        font.setUnderline(style.underline);
        // Width relative to height as a percentage, in integer arithmetic: width 2 over height 1
        // gives 200, and width 1 over height 2 gives 50.
        if (style.width != style.height) font.setStretch(100 * style.width / style.height);
        cells.push_back({x, room, panelParagraph(text, font, panelAlign(style.align)), PanelAlign::start});
    }
    // Not cached: each rendered row is painted anew.
    const ReceiptPanel panel{panelCells(std::move(cells), width)};
    return renderSection(QStringLiteral("textRow"), panel, paper);
}

} // namespace

// Returns a copy of the stored bytes, or nullopt when the key is absent.
std::optional<Bytes> PrintImageCache::get(const QString &key) {
    const auto it = cacheMap().constFind(key);
    if (it == cacheMap().constEnd()) return std::nullopt;
    return it.value();
}

// Replaces any bytes already stored under the key.
void PrintImageCache::set(const QString &key, const Bytes &bytes) { cacheMap().insert(key, bytes); }

// Drops every entry, so the next call of each cached section renders again.
void PrintImageCache::clear() { cacheMap().clear(); }

// Labels keyed first by language code, then by label key, built once on first use. A missing label
// key reads as an empty string through value().
const QHash<QString, QHash<QString, QString>> &languageValues() {
    static const QHash<QString, QHash<QString, QString>> values = {
        {QStringLiteral("ar"),
         {
             {QStringLiteral("taxInvoice"), QStringLiteral("فاتورة ضريبية")},
             {QStringLiteral("item"), QStringLiteral("الصنف")},
             {QStringLiteral("price"), QStringLiteral("السعر")},
             {QStringLiteral("qty"), QStringLiteral("الكمية")},
             {QStringLiteral("amount"), QStringLiteral("المبلغ")},
             {QStringLiteral("subTotal"), QStringLiteral("المجموع")},
             {QStringLiteral("discount"), QStringLiteral("الخصم")},
             {QStringLiteral("tax"), QStringLiteral("ضريبة")},
             {QStringLiteral("netTotal"), QStringLiteral("المجموع الكلي")},
         }},
    };
    return values;
}

// Replaces the locator for later shopDetail calls; since the logo state holds the path, a locator
// that finds a different file also changes the cache key.
void setLogoFileLocator(LogoFileLocator locator) { logoLocator() = std::move(locator); }

// Replaces the observer; an empty one turns the notifications off.
void setSectionRenderObserver(std::function<void(const QString &)> observer) { renderObserver() = std::move(observer); }

namespace sections {

// Reads every setting first so the key covers all of them. The name and address are joined with
// '_', and the rest follow, each preceded by the unit separator.
Bytes shopDetail(PaperSize paper) {
    const QString name = StoreConfigs::storeName();
    const QString address = StoreConfigs::storeAddress();
    const QString address2 = MainDB::address2().value_or(QString());
    const QString phone = MainDB::storePhone().value_or(QString());
    const QString email = MainDB::storeEmail().value_or(QString());
    const QString logoName = MainDB::storeLogo().value_or(QString());
    const std::optional<LogoFile> logo = logoFile(logoName);
    const QString key = QStringLiteral("shop_detail_") + name + QLatin1Char('_') + address +
                        QStringList{paperName(paper), address2, phone, email, logoName, logo ? logo->state : QString()}
                            .join(kKeySeparator)
                            .prepend(kKeySeparator);
    // On a miss, the logo, the store name, the non-empty address, phone and email lines and a
    // 10-unit gap are stacked and centred, with 12 units of padding on each side.
    return cachedSection(key, [&] {
        std::vector<PanelItemPtr> items;
        if (logo) {
            // An unreadable file simply leaves the logo out.
            const QImage picture(logo->path);
            if (!picture.isNull()) items.push_back(panelImage(picture));
        }
        // The name is set in the 25-unit bold heading face; the contact lines follow at 12 units,
        // bold.
        items.push_back(panelText(name, heading(25, true)));
        for (const QString &line : {address, address2, phone, email})
            if (!line.isEmpty()) items.push_back(panelText(line, heading(12, true)));
        items.push_back(panelGap(0, 10));
        const ReceiptPanel panel{panelPadding(panelColumn(std::move(items), PanelAlign::center), 12, 12)};
        return renderSection(QStringLiteral("shopDetail"), panel, paper);
    });
}

Bytes taxDetails(PaperSize paper) {
    const QString number = TaxConfigs::businessTaxNumber();
    const QString label = TaxConfigs::taxNumberLabel();
    QString language;
    const QHash<QString, QString> *labels = secondaryLabels(&language);
    // The key covers the label, the number, the paper and the secondary language, which is empty
    // when no labels print.
    const QString key = QStringLiteral("tax_invoice_") + label + QLatin1Char('_') + number + kKeySeparator +
                        paperName(paper) + kKeySeparator + language;
    return cachedSection(key, [&] {
        // The fixed English heading, then the secondary label beneath it when labels are shown.
        std::vector<PanelItemPtr> items{panelText(QStringLiteral("TAX INVOICE"), heading(14, true))};
        if (labels) items.push_back(panelText(labels->value(QStringLiteral("taxInvoice")), arabic(12, true)));
        items.push_back(panelGap(0, 5));
        items.push_back(panelText(label + QStringLiteral(" : ") + number, heading(12)));
        const ReceiptPanel panel{panelPadding(panelColumn(std::move(items), PanelAlign::center), 12, 12)};
        return renderSection(QStringLiteral("taxDetails"), panel, paper);
    });
}

Bytes rowTitles(PaperSize paper) {
    QString language;
    const QHash<QString, QString> *labels = secondaryLabels(&language);
    const QString key = QStringLiteral("receipt_row_title") + kKeySeparator + paperName(paper) + kKeySeparator + language;
    return cachedSection(key, [&] {
        // One title cell: the English title in the body face, with the secondary label stacked
        // under it, both aligned by align.
        const auto cell = [&](const char *title, int size, const char *labelKey, int labelSize, PanelAlign align) {
            std::vector<PanelItemPtr> lines{panelText(QString::fromLatin1(title), body(size))};
            if (labels) lines.push_back(panelText(labels->value(QString::fromLatin1(labelKey)), arabic(labelSize)));
            return panelColumn(std::move(lines), align);
        };
        // Flex factors 6, 2, 2 and 2 give the item column half the inner width, and price,
        // quantity and amount a sixth each; the item title also gets 20 units of start padding.
        const PanelItemPtr row = panelFlexRow(
            {
                {6, panelPadding(cell("Item", 12, "item", 10, PanelAlign::start), 20, 0)},
                {2, cell("Price", 12, "price", 9, PanelAlign::center)},
                {2, cell("Qty", 12, "qty", 8, PanelAlign::center)},
                {2, cell("Amount", 11, "amount", 9, PanelAlign::center)},
            },
            {PanelAlign::start, PanelAlign::center, PanelAlign::center, PanelAlign::center});
        const ReceiptPanel panel{panelPadding(row, 12, 12)};
        return renderSection(QStringLiteral("rowTitles"), panel, paper);
    });
}

Bytes billCalculation(PaperSize paper, const QString &currencyCode, const QString &subtotal, const QString &taxRate,
                      const QString &taxLabel, const QString &netTotal, const QString &tax, double discount) {
    // Not cached: this section is rendered on every call.
    const QHash<QString, QString> *labels = secondaryLabels(nullptr);
    std::vector<std::pair<PanelItemPtr, PanelItemPtr>> lines;
    const auto line = [&](const QString &label, const QFont &labelFont, const char *labelKey, const QFont &secondaryFont,
                          const QString &amount, const QFont &amountFont) {
        // The label, a 10-unit gap and the optional secondary label form one row that shrinks as a
        // whole when it is too wide; the amount is the line's end item.
        std::vector<PanelItemPtr> group{panelText(label, labelFont), panelGap(10, 0)};
        if (labels) group.push_back(panelText(labels->value(QString::fromLatin1(labelKey)), secondaryFont));
        lines.emplace_back(panelRow(std::move(group)), panelText(amount, amountFont));
    };
    // Put after each amount with a space, so "12.50" with code "USD" prints as "12.50 USD".
    const QString currency = QLatin1Char(' ') + currencyCode;
    line(QStringLiteral("Total (Ex. ") + taxLabel + QLatin1Char(')'), heading(12), "subTotal", arabic(10),
         subtotal + currency, body(12));
    line(taxLabel + QStringLiteral(" Amount (") + taxRate + QStringLiteral("%)"), heading(12), "tax", arabic(10),
         tax + currency, body(12));
    // Only a positive discount gets a line, and its amount is shown with a leading minus.
    if (discount > 0)
        line(QStringLiteral("Discount"), heading(12), "discount", arabic(10),
             QLatin1Char('-') + plainNumberText(discount) + currency, body(12));
    // The net total comes last and is larger, in bold at 14 units.
    line(QStringLiteral("Net Total"), heading(14, true), "netTotal", arabic(10, true), netTotal + currency,
         body(14, true));
    // The amounts keep a little air from the labels. A block too wide is scaled down by one factor, so
    // that "Net Total" stays its largest line on narrow paper too.
    const ReceiptPanel panel{panelPadding(panelSpreadLines(std::move(lines), 8), 8, 8)};
    return renderSection(QStringLiteral("billCalculation"), panel, paper);
}

Bytes textRowOrImage(EscPosBuilder &builder, const std::vector<PrintColumn> &columns) {
    try {
        // Tries the builder's text path first; only an EncodingError switches to a picture, and
        // other exceptions propagate.
        return builder.row(columns);
    } catch (const EncodingError &) {
        // The row emitted nothing and left the style alone; print it as a picture instead.
        Bytes bytes = renderedRow(builder.paper(), columns);
        // The picture bytes did not pass through the builder's text output, so its remembered
        // style is dropped, as appendSection does.
        builder.forgetStyle();
        return bytes;
    }
}

Bytes textLineOrImage(EscPosBuilder &builder, const QString &text, const PrintStyle &style) {
    try {
        return builder.textLine(text, style);
    } catch (const EncodingError &) {
        // The line becomes one full-width column of 12, so renderedRow lays it across the whole
        // paper.
        Bytes bytes = renderedRow(builder.paper(), {PrintColumn(12, text, style)});
        builder.forgetStyle();
        return bytes;
    }
}

// Appends a section made outside the builder, then drops the builder's remembered style, as the
// picture fallbacks do.
void appendSection(Bytes &to, EscPosBuilder &builder, const Bytes &section) {
    to.insert(to.end(), section.begin(), section.end());
    builder.forgetStyle();
}

} // namespace sections

// The paper size is read at call time, so a changed setting selects a different cache entry.
QFuture<Bytes> shopDetailImageBytes() {
    return futureOf<Bytes>([] { return sections::shopDetail(ReceiptConfigs::getPaperSize()); });
}

QFuture<Bytes> taxDetailsImageBytes() {
    return futureOf<Bytes>([] { return sections::taxDetails(ReceiptConfigs::getPaperSize()); });
}

QFuture<Bytes> rowTitleArabic() {
    return futureOf<Bytes>([] { return sections::rowTitles(ReceiptConfigs::getPaperSize()); });
}

QFuture<Bytes> billCalculationImage(const QString &currencyCode, const QString &subtotal, const QString &taxRate,
                                    const QString &taxLabel, const QString &netTotal, const QString &tax,
                                    double discount) {
    // The [&] capture holds because futureOf calls the lambda before returning.
    return futureOf<Bytes>([&] {
        return sections::billCalculation(ReceiptConfigs::getPaperSize(), currencyCode, subtotal, taxRate, taxLabel,
                                         netTotal, tax, discount);
    });
}

// Warms the cache for the three cached sections at the current paper size; the bill calculation is
// left out because it is never cached. A failure in any of them skips the rest and fails the
// future.
QFuture<void> cachePrintItems() {
    return futureOf<void>([] {
        const PaperSize paper = ReceiptConfigs::getPaperSize();
        sections::shopDetail(paper);
        sections::taxDetails(paper);
        sections::rowTitles(paper);
    });
}

// Produces a grey picture at the paper's dot width, without encoding it for the printer and
// without caching it.
QFuture<QImage> widgetToWideImage(const ReceiptPanel &panel, PaperSize paper) {
    return futureOf<QImage>([&] { return greyPicture(paintPanel(panel, panelWidth(paper))); });
}

} // namespace tillora
