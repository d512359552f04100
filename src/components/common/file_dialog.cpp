/*
 * Shows Qt's own file browser embedded inside a themed dialog frame, under a heading that repeats
 * the title, and returns the path the user picked. The browser is configured from the request as
 * either a save or an open of one file type. The browser's finished signal closes the frame with
 * the same result. The frame's modal loop decides whether a path is returned.
 */
#include "components/common/file_dialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "components/common/popup_lists.h"
#include "components/common/theme.h"

namespace tillora {

std::optional<QString> runFileDialog(const FileDialogRequest &request, QWidget *parent) {
    // The sheet's dialog look reaches the browser through this frame; the browser itself is Qt's, not the
    // system's, so it looks the same everywhere.
    QDialog frame(parent);
    // The object name and dialog look let the application sheet style the frame and everything
    // inside it.
    frame.setObjectName(QStringLiteral("fileDialog"));
    theme::setLook(&frame, theme::Look::dialog);
    frame.setWindowTitle(request.title);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    auto *heading = new QLabel(request.title, &frame);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);

    // The browser is a child of the stack-held frame, so it is deleted with it, and only after its
    // selection has been read below.
    auto *files = new QFileDialog(&frame, request.title,
                                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Only Qt's own browser can be embedded as a widget; together with Qt::Widget and show() it
    // sits in the column instead of opening its own window.
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setWindowFlags(Qt::Widget);
    files->setSizeGripEnabled(false);
    // An extension of "xlsx" gives the filter "xlsx (*.xlsx)".
    files->setNameFilter(QStringLiteral("%1 (*.%1)").arg(request.extension));
    if (request.save) {
        files->setAcceptMode(QFileDialog::AcceptSave);
        files->setFileMode(QFileDialog::AnyFile);
        files->setDefaultSuffix(request.extension);
        files->selectFile(request.suggestedName);
    } else {
        files->setAcceptMode(QFileDialog::AcceptOpen);
        files->setFileMode(QFileDialog::ExistingFile);
    }
    // Its name suggestions drop down like the app's lists.
    markPopupLists(files);
    column->addWidget(files, 1);
    files->show();
    // Accepting or cancelling the browser ends the frame's exec() with the same result code.
    QObject::connect(files, &QFileDialog::finished, &frame, &QDialog::done);
    frame.resize(880, 560);

    // An accepted browser with nothing selected is treated like a cancel.
    if (frame.exec() != QDialog::Accepted || files->selectedFiles().isEmpty()) return std::nullopt;
    return files->selectedFiles().first();
}

} // namespace tillora
