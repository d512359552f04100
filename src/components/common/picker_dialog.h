#pragma once

#include <memory>
#include <optional>

#include <QFuture>
#include <QPointer>

#include "components/common/overlay_dialog.h"
#include "controllers/app_context.h"
#include "kevra/future.h"

namespace tillora {

// Opens a picker card (a widget with the signals chosen(T) and cancelled()) as a dialog over the
// main window, or context's window when there is none, and answers without blocking: the chosen
// value, or none when it is closed without a choice. It answers once, also when the window goes
// away with the dialog still open.
template <typename T, typename Picker, typename ChosenSignal>
QFuture<std::optional<T>> openPickerDialog(QWidget *context, Picker *picker, ChosenSignal chosen) {
    kevra::Completion<std::optional<T>> done;
    QWidget *host = AppContext::instance().mainWindow() ? nullptr : context;
    auto *dialog = new OverlayDialog(picker, true, host);
    auto answer = std::make_shared<std::optional<T>>();
    QPointer<OverlayDialog> guard(dialog);
    QObject::connect(picker, chosen, dialog, [guard, answer](const T &value) {
        *answer = value;
        if (guard) guard->accept();
    });
    QObject::connect(picker, &Picker::cancelled, dialog, &OverlayDialog::reject);
    auto settle = [done, answer] { done.succeed(*answer); }; // the first of finished and destroyed
    QObject::connect(dialog, &OverlayDialog::finished, dialog, settle);
    QObject::connect(dialog, &QObject::destroyed, settle);
    dialog->open();
    return done.future();
}

} // namespace tillora
