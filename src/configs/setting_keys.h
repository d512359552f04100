#pragma once

namespace tillora {

// A main-box setting: its stored name and the text read when it is absent (empty: none).
struct SettingKey {
    const char *stored;
    const char *fallback;
};

// Every setting the accessors read (main_db.h, print_db.h, addons_db.h), in one table, so that a
// stored name and its default are written once. Screens use the accessors and SettingsChanges,
// never these names.
namespace setting_keys {
inline constexpr SettingKey shopType{"licenseShopType", "grocery"};
inline constexpr SettingKey currency{"branchCurrency", "AED"};
inline constexpr SettingKey storeName{"branchName", ""};
inline constexpr SettingKey storeAddress{"branchAddress", ""};
inline constexpr SettingKey address2{"branchAddress2", ""};
inline constexpr SettingKey storePhone{"branchPhone1", ""};
inline constexpr SettingKey storeEmail{"branchEmail", ""};
inline constexpr SettingKey storeLogo{"branchLogo", ""};
inline constexpr SettingKey openingTime{"branchOpeningTime", "09:00"};
inline constexpr SettingKey closingTime{"branchClosingTime", "21:00"};
inline constexpr SettingKey secondaryLanguageOnReceipt{"showSecLangInReceipt", ""};
inline constexpr SettingKey secondaryLanguage{"systemSecondaryLanguage", "ar"};
inline constexpr SettingKey printBarcode{"licenseShowBarcode", ""};
inline constexpr SettingKey posNumber{"licenseId", ""};
inline constexpr SettingKey deviceSecret{"licenseSecret", ""};
inline constexpr SettingKey signedInStaff{"licenseStaffs", ""};
inline constexpr SettingKey taxEnabled{"branchEnableTax", ""};
inline constexpr SettingKey taxRate{"branchTaxRate", "5"};
inline constexpr SettingKey taxMethod{"branchTaxMethod", "inclusive"};
inline constexpr SettingKey taxName{"branchTaxName", "VAT"};
inline constexpr SettingKey taxNumberLabel{"branchTaxNumberLabel", "TRN"};
inline constexpr SettingKey taxNumber{"branchTaxNumber", ""};
inline constexpr SettingKey showPaymentMethod{"licenseShowPayMethod", ""};
inline constexpr SettingKey footerText{"licenseFooterText", ""};
inline constexpr SettingKey defaultPrinter{"defaultPrinter", ""};
inline constexpr SettingKey paperSize{"paperSize", "72mm"};
inline constexpr SettingKey openDrawerAfterPrint{"openDrawerAfterPrint", ""};
inline constexpr SettingKey activeAddons{"activeAddons", ""};
} // namespace setting_keys

} // namespace tillora
