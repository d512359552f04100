#pragma once

#include <stdexcept>

#include <QString>

namespace tillora::xlsx {

// A workbook that cannot be read: not a zip, truncated, too large, or a part that does not decode.
// what() is the reason, in words a user can be shown after "Error reading file: ".
class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const QString &reason) { throw XlsxError(reason.toStdString()); }

// A file that is a zip but whose entries or parts do not read as they must.
[[noreturn]] inline void failDamaged(const QString &detail) {
    fail(QStringLiteral("the file is damaged: ") + detail);
}

// A workbook past one of the caps in limits.h.
inline constexpr const char *kTooLarge =
    "the workbook is too large to read: split it or save only the product sheet";
[[noreturn]] inline void failTooLarge() { throw XlsxError(kTooLarge); }

} // namespace tillora::xlsx
