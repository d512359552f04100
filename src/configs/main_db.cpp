#include "configs/main_db.h"

#include "db/dbs.h"
#include "models/record.h"
#include "utils/format_error.h"
#include "utils/formatting.h"
#include "utils/number_text.h"

namespace tillora {

namespace settings {

namespace {
Value read(const char *key) { return DB::main().get(key); }
} // namespace

std::optional<QString> optString(const char *key) {
    const Value v = read(key);
    if (v.isNull()) return std::nullopt;
    return record::asString(v, key);
}

QString stringOr(const char *key, const QString &fallback) { return optString(key).value_or(fallback); }

bool boolOr(const char *key, bool fallback) {
    const Value v = read(key);
    return v.isNull() ? fallback : record::asBool(v, key);
}

std::optional<int64_t> optInt(const char *key) {
    const Value v = read(key);
    if (v.isNull()) return std::nullopt;
    return record::asInt(v, key);
}

} // namespace settings

using namespace settings;

QString MainDB::shopType() { return stringOr("licenseShopType", "grocery"); }
QString MainDB::currency() { return stringOr("branchCurrency", "AED"); }
std::optional<QString> MainDB::storeName() { return optString("branchName"); }
std::optional<QString> MainDB::storeAddress() { return optString("branchAddress"); }
std::optional<QString> MainDB::address2() { return optString("branchAddress2"); }
std::optional<QString> MainDB::storePhone() { return optString("branchPhone1"); }
std::optional<QString> MainDB::storeEmail() { return optString("branchEmail"); }
std::optional<QString> MainDB::storeLogo() { return optString("branchLogo"); }
QString MainDB::storeOpeningTime() { return stringOr("branchOpeningTime", "09:00"); }
QString MainDB::storeClosingTime() { return stringOr("branchClosingTime", "21:00"); }
bool MainDB::showSecondaryLangInReceipt() { return boolOr("showSecLangInReceipt", false); }
QString MainDB::systemSecondaryLanguage() { return stringOr("systemSecondaryLanguage", "ar"); }
bool MainDB::printBarcode() { return boolOr("licenseShowBarcode", false); }
QString MainDB::posNumber() { return padNumber(optInt("licenseId").value_or(0)); }
std::optional<QString> MainDB::deviceSecret() { return optString("licenseSecret"); }
std::optional<QString> MainDB::currentUserId() { return optString("licenseStaffs"); }
QFuture<void> MainDB::setCurrentUserId(const QString &id) { return DB::main().put("licenseStaffs", Value(id)); }

bool TaxConfigs::taxEnabled() { return boolOr("branchEnableTax", false); }

double TaxConfigs::defaultTaxRate() {
    const Value v = DB::main().get("branchTaxRate");
    if (v.isNull()) return 5.0;
    QString text;
    if (v.isInt())
        text = QString::number(v.toInt());
    else if (v.isDouble())
        text = shortestText(v.toDouble());
    else if (v.isString())
        text = v.toString();
    else
        throw RecordError(QStringLiteral("Field \"branchTaxRate\": expected a number, found %1").arg(v.typeName()));
    const std::optional<double> rate = parseDouble(text);
    if (!rate) throw FormatError(QStringLiteral("Invalid double: \"%1\"").arg(text));
    return *rate;
}

QString TaxConfigs::taxCalculationMethod() { return stringOr("branchTaxMethod", "inclusive"); }
QString TaxConfigs::taxLabel() { return stringOr("branchTaxName", "VAT"); }
QString TaxConfigs::taxNumberLabel() { return stringOr("branchTaxNumberLabel", "TRN"); }
QString TaxConfigs::businessTaxNumber() { return stringOr("branchTaxNumber", ""); }
bool TaxConfigs::hasTaxNumber() { return !businessTaxNumber().isEmpty(); }

QString StoreConfigs::storeName() { return stringOr("branchName", ""); }
QString StoreConfigs::storeAddress() { return stringOr("branchAddress", ""); }
QString StoreConfigs::address2() { return stringOr("branchAddress2", ""); }

bool InvoiceConfigs::showPaymentMethod() { return boolOr("licenseShowPayMethod", false); }
std::optional<QString> InvoiceConfigs::invoiceFooterText() { return optString("licenseFooterText"); }

} // namespace tillora
