#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace tillora {

// What a file dialog asks for. extension is without the dot ("xlsx").
struct FileDialogRequest {
    QString title = {};
    QString extension = {};
    bool save = false;
    QString suggestedName = {}; // a save's first name
};

// Qt's file browser in the brand look, under the title as its heading, opening in the documents folder
// (where the boxes and the exports live). A save adds the extension to a name typed without it and asks
// before replacing a file. The chosen path, or none when the user cancels.
std::optional<QString> runFileDialog(const FileDialogRequest &request, QWidget *parent);

} // namespace tillora
