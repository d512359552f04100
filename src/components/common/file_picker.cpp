#include "components/common/file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "controllers/app_context.h"

namespace tillora {

namespace {

class SystemFilePicker : public FilePicker {
public:
    std::optional<QString> openFile(const QString &title, const QString &extension) override {
        // The boxes and the exports live in the documents folder, so the files to import usually do too.
        const QString path = QFileDialog::getOpenFileName(AppContext::instance().mainWindow(), title,
                                                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                                          QStringLiteral("*.%1").arg(extension));
        if (path.isEmpty()) return std::nullopt;
        return path;
    }
};

FilePicker *current = nullptr;

} // namespace

FilePicker &filePicker() {
    static SystemFilePicker system;
    return current ? *current : system;
}

void setFilePicker(FilePicker *picker) { current = picker; }

std::optional<QString> chooseFile(const QString &title, const QString &extension) {
    const QPointer<QWidget> before = QApplication::focusWidget();
    std::optional<QString> chosen = filePicker().openFile(title, extension);
    if (before && before->isVisible()) {
        before->activateWindow();
        before->setFocus(Qt::OtherFocusReason);
    }
    return chosen;
}

} // namespace tillora
