#include "screens/export/save_file_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "components/common/popup_lists.h"

namespace tillora {

namespace {

class SystemSaveDialog : public SaveFileChooser {
public:
    std::optional<QString> chooseSavePath(const QString &title, const QString &extension,
                                          const QString &suggestedName) override {
        QFileDialog dialog(QApplication::activeWindow(), title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("%1 (*.%1)").arg(extension));
        // The dialog adds the suffix itself, so its own replace question is about the file that
        // is really written.
        dialog.setDefaultSuffix(extension);
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog.selectFile(suggestedName);
        // Its name suggestions drop down like the app's lists.
        markPopupLists(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }

    bool confirmReplace(const QString &path) override {
        return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Save Excel File"),
                                     QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                         .arg(QDir::toNativeSeparators(path))) == QMessageBox::Yes;
    }
};

SaveFileChooser *installed = nullptr;

} // namespace

SaveFileChooser &SaveFileChooser::current() {
    static SystemSaveDialog system;
    return installed ? *installed : system;
}

void SaveFileChooser::install(SaveFileChooser *chooser) { installed = chooser; }

} // namespace tillora
