#pragma once

#include <functional>
#include <optional>

#include <QDate>

namespace tillora {

// The toolkit's date picker, behind an interface so tests can answer it.
class DatePicker {
public:
    struct Request {
        QDate first;
        QDate initial;
        QDate last;
        bool yearMode = false; // opens on a list of years before the days
    };
    using Answer = std::function<void(std::optional<QDate>)>;

    virtual ~DatePicker() = default;
    // Opens the picker and returns at once; answer gets the picked date, or none on "Cancel".
    virtual void pick(const Request &request, Answer answer) = 0;

    // The picker in use: our own dialog unless a test installed one.
    static DatePicker &current();
    // Installs a picker (not owned) until it is called again with null.
    static void install(DatePicker *picker);
};

} // namespace tillora
