/*
 * Supplies the save-path prompt used by exports: a default chooser that opens the system file
 * dialog and asks a Yes/No replace question over the active window, plus one optional installed
 * override. current returns the override when one is set and the default otherwise, so installing
 * null brings the dialog back.
 */
#include "screens/export/save_file_chooser.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "components/common/file_dialog.h"

namespace tillora {

namespace {

class SystemSaveDialog : public SaveFileChooser {
public:
    std::optional<QString> chooseSavePath(const QString &title, const QString &extension,
                                          const QString &suggestedName) override {
        return runFileDialog({.title = title, .extension = extension, .save = true, .suggestedName = suggestedName},
                             QApplication::activeWindow());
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

// Only the pointer is stored, so the caller must keep the chooser alive until install(nullptr).
void SaveFileChooser::install(SaveFileChooser *chooser) { installed = chooser; }

} // namespace tillora
