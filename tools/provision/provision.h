#pragma once

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "kevra/value.h"

namespace tillora::provision {

// Exit codes of the tool.
enum ExitCode { ok = 0, failed = 1, badInput = 2, appRunning = 3 };

// Input that cannot be provisioned. The message starts with the field, as in "products[2].price".
class InputError : public std::runtime_error {
public:
    explicit InputError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

struct StaffEntry {
    QString id;
    QString username;
    QString pin;
    QString role;
};

struct CategoryEntry {
    std::optional<QString> id; // none: reuse the stored category of that name, or a new id
    QString name;
    QString description;
    QString imageUrl;
    int64_t displayOrder = 0;
    bool isActive = true;
};

struct ProductEntry {
    std::optional<QString> id; // none: reuse the stored product of that barcode, or a new id
    QString name;
    QString barcode;
    double price = 0.0;
    double costPrice = 0.0;
    std::optional<QString> category; // a category's name or id
    QString brand;
    double weight = 0.0;
    QString weightUnit = QStringLiteral("kg");
    int64_t stock = 0;
    int64_t minStockAlert = 5;
    QString imageUrl;
    bool isActive = true;
    std::optional<double> tax;
    bool isFavorite = false;
};

// What one run writes. Every part is optional; a staff list, when given, replaces the stored one.
struct Plan {
    std::vector<std::pair<QString, kevra::Value>> profile; // main-box key -> value
    std::optional<std::vector<StaffEntry>> staff;
    std::vector<CategoryEntry> categories;
    std::vector<ProductEntry> products;
    // An earlier demo catalogue this plan replaces: stored products with these barcodes and categories
    // with these names are removed unless the plan writes them again.
    std::set<QString> replacedBarcodes;
    std::set<QString> replacedCategoryNames;
    bool kitchenOptions = false; // the demo kitchen notes, written when none are stored
};

// Reads and checks the JSON input; throws InputError naming the first bad field.
Plan parsePlan(const QByteArray &json);

// The demo store for a shop kind ("grocery", "cafe", ...).
Plan demoPlan(const QString &shopType);

// The demo PINs, said in the help and the output because they are not secrets.
inline constexpr const char *demoManagerPin = "1111";
inline constexpr const char *demoCashierPin = "2222";
inline constexpr const char *demoDriverPin = "3333";

QString usage();

// Called with the name of the part ("staff", "products", ...) before each write of a run starts; a test
// throws from it to fail the run at a chosen record.
using WriteProbe = std::function<void(const QString &part)>;

// The whole tool: arguments without the program name, the folder of the box files. Returns an ExitCode.
// Every input is checked before a box is opened. A write that fails leaves the records stored before
// in place (new records are written before stale ones are removed) and says which parts were written.
int run(const QStringList &arguments, const QString &documentsPath, QTextStream &out, QTextStream &err,
        const WriteProbe &probe = {});

} // namespace tillora::provision
