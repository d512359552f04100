#pragma once

#include <stdexcept>

#include <QString>

namespace tillora {

// Text that does not have the form a reader expects (a date-time, a number).
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace tillora
