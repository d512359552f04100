/*
 * Reads each setting from the main box on every call, through helpers that turn an absent value
 * into nullopt or a fallback and check the stored kind through record's converters. The MainDB,
 * TaxConfigs, StoreConfigs and InvoiceConfigs getters each name a setting_keys entry. The optional
 * getters expose absence; the string ones replace it with the table's default.
 */
#include "configs/main_db.h"

#include "db/dbs.h"
#include "models/record.h"
#include "utils/formatting.h"
#include "utils/number_text.h"

namespace tillora {

namespace settings {

namespace {
// Every read goes to DB::main() through readOrThrow and nothing is cached, so a changed setting is
// seen on the very next call.
Value read(const char *key) {
    return readOrThrow({}, [key] { return DB::main().get(key); });
}
} // namespace

std::optional<QString> optString(const char *key) {
    const Value v = read(key);
    if (v.isNull()) return std::nullopt;
    // Only a present value reaches asString, which is given the key as well.
    return record::asString(v, key);
}

// The fallback applies only when the setting is absent; a present value is returned as stored,
// whatever its text.
QString stringOr(const char *key, const QString &fallback) { return optString(key).value_or(fallback); }

// The table's fallback is a C string, read as UTF-8.
QString stringOr(const SettingKey &key) { return stringOr(key.stored, QString::fromUtf8(key.fallback)); }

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

QString MainDB::shopType() { return stringOr(setting_keys::shopType); }
QString MainDB::currency() { return stringOr(setting_keys::currency); }
std::optional<QString> MainDB::storeName() { return optString(setting_keys::storeName.stored); }
std::optional<QString> MainDB::storeAddress() { return optString(setting_keys::storeAddress.stored); }
std::optional<QString> MainDB::address2() { return optString(setting_keys::address2.stored); }
std::optional<QString> MainDB::storePhone() { return optString(setting_keys::storePhone.stored); }
std::optional<QString> MainDB::storeEmail() { return optString(setting_keys::storeEmail.stored); }
std::optional<QString> MainDB::storeLogo() { return optString(setting_keys::storeLogo.stored); }
QString MainDB::storeOpeningTime() { return stringOr(setting_keys::openingTime); }
QString MainDB::storeClosingTime() { return stringOr(setting_keys::closingTime); }
// Absent means off; the same holds for every boolOr getter here that passes false.
bool MainDB::showSecondaryLangInReceipt() { return boolOr(setting_keys::secondaryLanguageOnReceipt.stored, false); }
QString MainDB::systemSecondaryLanguage() { return stringOr(setting_keys::secondaryLanguage); }
bool MainDB::printBarcode() { return boolOr(setting_keys::printBarcode.stored, false); }
// An absent terminal number is padded as 0; getInvoicePrefix appends this text after "1".
QString MainDB::posNumber() { return padNumber(optInt(setting_keys::posNumber.stored).value_or(0)); }
std::optional<QString> MainDB::deviceSecret() { return optString(setting_keys::deviceSecret.stored); }
std::optional<QString> MainDB::currentUserId() { return optString(setting_keys::signedInStaff.stored); }
// The put is started and its future returned without waiting; a caller that needs the value stored
// must wait on it.
QFuture<void> MainDB::setCurrentUserId(const QString &id) { return DB::main().put(setting_keys::signedInStaff.stored, Value(id)); }

bool TaxConfigs::taxEnabled() { return boolOr(setting_keys::taxEnabled.stored, false); }

double TaxConfigs::defaultTaxRate() {
    const Value v = read(setting_keys::taxRate.stored);
    // An absent rate gives 5.0 here, a literal separate from the table's fallback text.
    if (v.isNull()) return 5.0;
    // Each accepted kind is turned into text and parsed once: 7 as an int, 7.5 as a double and
    // "7.5" as a string all go through parseDouble, and text that does not parse throws.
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
    if (!rate) throw RecordError(QStringLiteral("Invalid double: \"%1\"").arg(text));
    return *rate;
}

QString TaxConfigs::taxCalculationMethod() { return stringOr(setting_keys::taxMethod); }
QString TaxConfigs::taxLabel() { return stringOr(setting_keys::taxName); }
QString TaxConfigs::taxNumberLabel() { return stringOr(setting_keys::taxNumberLabel); }
QString TaxConfigs::businessTaxNumber() { return stringOr(setting_keys::taxNumber); }
// An absent tax number reads as the table's default, so this is false; any stored text, even
// spaces, makes it true.
bool TaxConfigs::hasTaxNumber() { return !businessTaxNumber().isEmpty(); }

QString StoreConfigs::storeName() { return stringOr(setting_keys::storeName); }
QString StoreConfigs::storeAddress() { return stringOr(setting_keys::storeAddress); }
QString StoreConfigs::address2() { return stringOr(setting_keys::address2); }

bool InvoiceConfigs::showPaymentMethod() { return boolOr(setting_keys::showPaymentMethod.stored, false); }
std::optional<QString> InvoiceConfigs::invoiceFooterText() { return optString(setting_keys::footerText.stored); }

} // namespace tillora
