#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include "utils/read_result.h"

class QLabel;

namespace tillora {

// The one panel a screen shows in place of its list when there is nothing to list or the data
// could not be read: an icon over a grey message, in a rounded grey box. A failed read shows
// "Could not read <what>: <reason>" in red with the error icon, never the "nothing here" text,
// so an owner is not told that their data is gone.
class LoadStateView : public QWidget {
    Q_OBJECT
public:
    explicit LoadStateView(QWidget *parent = nullptr);

    // "Nothing stored" with the screen's own icon and words, and below them a hint at what fills it.
    void showEmpty(const QString &message, const QIcon &icon = {}, const QString &hint = {});
    // A read failure.
    void showReadFailure(const QString &what, const QString &reason, bool log = false);

    QString message() const;
    QString hint() const;
    bool isFailure() const { return failure_; }

    // A list read for a picker: on success the list shows and the value is returned; on a failure
    // this view takes the list's place with "Could not read <what>: ..." (and the debug line) and
    // nothing is returned to list.
    template <typename T>
    T takeOrShowFailure(ReadResult<T> read, const QString &what, QWidget *list) {
        if (!read.ok()) showReadFailure(what, read.error, /*log=*/true);
        setVisible(!read.ok());
        list->setVisible(read.ok());
        return read.ok() ? std::move(*read.value) : T{};
    }

private:
    QLabel *icon_;
    QLabel *message_;
    QLabel *hint_;
    bool failure_ = false;
};

} // namespace tillora
