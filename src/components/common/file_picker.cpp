#include "components/common/file_picker.h"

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

FilePicker *current = nullptr;

} // namespace

FilePicker &filePicker() {
    static SystemFilePicker system;
    return current ? *current : system;
}

void setFilePicker(FilePicker *picker) { current = picker; }

} // namespace tillora
