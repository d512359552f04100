#pragma once

#include <optional>

#include <QString>

namespace tillora {

// The save dialog (runFileDialog), behind an interface so tests can answer it.
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;

    // Asks for a path to save to; none when the user closed the dialog. extension is without the
    // dot ("xlsx"); the dialog adds it to a name typed without it and asks before replacing a file.
    virtual std::optional<QString> chooseSavePath(const QString &title, const QString &extension,
                                                  const QString &suggestedName) = 0;
    // Whether a file the dialog did not ask about may be replaced.
    virtual bool confirmReplace(const QString &path) = 0;

    // The chooser in use: the system's dialog unless a test installed its own.
    static SaveFileChooser &current();
    // Installs a chooser (not owned) until it is called again with null.
    static void install(SaveFileChooser *chooser);
};

} // namespace tillora
