#pragma once

#include <QFile>
#include <QString>

namespace tillora::xlsx {

// The file a workbook is written into before it is renamed over the chosen name: hidden beside it
// as ".<name>.tillora-XXXXXX", created with the mode the user's umask gives a new file, and locked
// while it is written so that another save into the folder knows it is not a leftover.
class PartFile {
public:
    // Throws std::runtime_error when the folder takes no new file.
    PartFile(const QString &folder, const QString &fileName);
    // Removes the file unless keep() was called.
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    const QString &path() const { return path_; }
    // The file has been renamed to its final name: nothing to remove.
    void keep() { kept_ = true; }

private:
    QFile file_;
    QString path_;
    bool kept_ = false;
};

// Removes the part files in folder that no save holds any more (left by a save that was killed).
// Best effort: what cannot be removed stays.
void removeLeftoverParts(const QString &folder);

} // namespace tillora::xlsx
