#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace kevra {

// The store's own error. Its text form is "KevraError: " followed by the message.
class KevraError : public std::runtime_error {
public:
    explicit KevraError(const QString &message)
        : std::runtime_error(("KevraError: " + message).toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }
    QString toString() const { return "KevraError: " + message_; }

private:
    QString message_;
};

// A read past the bytes that are available.
class RangeError : public std::out_of_range {
public:
    explicit RangeError(const QString &message)
        : std::out_of_range(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// Malformed text, such as bytes that are not valid UTF-8.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// A failure reported by the operating system for a file operation.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(const QString &operation, const QString &path, int osError);
    const QString &operation() const noexcept { return operation_; }
    const QString &path() const noexcept { return path_; }
    int osError() const noexcept { return osError_; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString operation_;
    QString path_;
    int osError_;
};

// A stored value read as a kind it does not have.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kevra
