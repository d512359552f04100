#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QString>

#include "configs/setting_keys.h"

namespace tillora {

// Settings of the main box. Every getter reads the box anew; a stored value of the wrong kind fails.
class MainDB {
public:
    MainDB() = delete;
    static QString shopType();
    static QString currency();
    static std::optional<QString> storeName();
    static std::optional<QString> storeAddress();
    static std::optional<QString> address2();
    static std::optional<QString> storePhone();
    static std::optional<QString> storeEmail();
    static std::optional<QString> storeLogo();
    static QString storeOpeningTime();
    static QString storeClosingTime();
    static bool showSecondaryLangInReceipt();
    static QString systemSecondaryLanguage();
    static bool printBarcode();
    static QString posNumber();
    static std::optional<QString> deviceSecret();
    static std::optional<QString> currentUserId();
    static QFuture<void> setCurrentUserId(const QString &id);
};

class TaxConfigs {
public:
    TaxConfigs() = delete;
    static bool taxEnabled();
    static double defaultTaxRate();
    static QString taxCalculationMethod();
    static QString taxLabel();
    static QString taxNumberLabel();
    static QString businessTaxNumber();
    static bool hasTaxNumber();
};

class StoreConfigs {
public:
    StoreConfigs() = delete;
    static QString storeName();
    static QString storeAddress();
    static QString address2();
    // Local midnight of the business day the local time belongs to: a shop that closes after
    // midnight books its early-morning sales on the day it opened.
    static QDateTime getWorkingTime(const QDateTime &time);

    // The hours getWorkingTime goes by, read once for placing many moments.
    struct WorkingHours {
        int openingHour;
        int closingHour;
        int closingMinute;
        // The business day of a moment: the date of getWorkingTime.
        QDate dayOf(const QDateTime &time) const;
    };
    static WorkingHours workingHours();
};

class InvoiceConfigs {
public:
    InvoiceConfigs() = delete;
    static bool showPaymentMethod();
    static std::optional<QString> invoiceFooterText();
    // "1" followed by the terminal number.
    static QString getInvoicePrefix();
    // The next bill number; advances the stored counter without waiting for the write. A number is
    // never handed out twice in a run, even when a counter write fails and rolls back; that write's
    // completion is given through counterWrite for callers that report it.
    static QString generateNextInvoiceNumber(QFuture<void> *counterWrite = nullptr);

    // The number generateNextInvoiceNumber would give, and the counter value that follows it, without
    // writing anything: for an operation that stores the counter together with its bill.
    struct Draw {
        QString billNo;
        int64_t counterAfter = 0;
    };
    static Draw peekNextInvoiceNumber();
    static constexpr const char *kCounterKey = "invoiceCurrentNumber";
};

// Reads of main-box settings by key, with the kind checked.
namespace settings {
std::optional<QString> optString(const char *key);
QString stringOr(const char *key, const QString &fallback);
// The setting's text, its table default when absent.
QString stringOr(const SettingKey &key);
bool boolOr(const char *key, bool fallback);
std::optional<int64_t> optInt(const char *key);
} // namespace settings

} // namespace tillora
