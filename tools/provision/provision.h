#pragma once

#include <optional>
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

// The whole tool: arguments without the program name, the folder of the box files. Returns an ExitCode.
int run(const QStringList &arguments, const QString &documentsPath, QTextStream &out, QTextStream &err);

} // namespace tillora::provision
