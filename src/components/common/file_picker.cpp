/*
 * Puts a replaceable file picker behind one global pointer, which falls back to a built-in picker
 * running runFileDialog over the main window. chooseFile goes through whichever picker is set and
 * then gives the keyboard focus back to the widget that held it.
 */
#include "components/common/file_picker.h"

#include <QApplication>
#include <QPointer>

#include "components/common/file_dialog.h"
#include "controllers/app_context.h"

namespace tillora {

namespace {

class SystemFilePicker : public FilePicker {
public:
    std::optional<QString> openFile(const QString &title, const QString &extension) override {
        return runFileDialog({.title = title, .extension = extension}, AppContext::instance().mainWindow());
    }
};

// The picker set by setFilePicker; null means the built-in one. It is not owned here.
FilePicker *current = nullptr;

} // namespace

FilePicker &filePicker() {
    static SystemFilePicker system;
    return current ? *current : system;
}

void setFilePicker(FilePicker *picker) { current = picker; }

std::optional<QString> chooseFile(const QString &title, const QString &extension) {
    // The guarded pointer becomes null if the focused widget is destroyed while the modal dialog
    // runs.
    const QPointer<QWidget> before = QApplication::focusWidget();
    std::optional<QString> chosen = filePicker().openFile(title, extension);
    if (before && before->isVisible()) {
        before->activateWindow();
        before->setFocus(Qt::OtherFocusReason);
    }
    return chosen;
}

} // namespace tillora
