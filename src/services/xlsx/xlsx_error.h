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

} // namespace tillora::xlsx
