#pragma once

#include <exception>

#include <QString>

namespace tillora {

// The message of a caught error, for a screen or a debug line.
inline QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace tillora
