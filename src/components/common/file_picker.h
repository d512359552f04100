#pragma once

#include <optional>

#include <QString>

namespace tillora {

// The open dialog for one file (runFileDialog), behind a seam so tests can answer it.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen path, or none when the user cancels. extension is without the dot ("xlsx").
    virtual std::optional<QString> openFile(const QString &title, const QString &extension) = 0;
};

// The picker in use: the system's, unless a test has set its own.
FilePicker &filePicker();
// Replaces the picker (tests); null restores the system's. The caller keeps ownership.
void setFilePicker(FilePicker *picker);

// Asks the picker in use for one file. The keyboard focus comes back to where it was before the
// picker's window took it (the dialog that asked keeps answering Escape).
std::optional<QString> chooseFile(const QString &title, const QString &extension);

} // namespace tillora
