#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "controllers/product_import.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tillora {

class ActivitySpinner;
class OverlayDialog;
class SubmitButton;

// Picks a workbook, shows the known columns its header row holds, and imports every row as a new
// product. The run it starts outlives the dialog (it closes on a click outside).
class ImportProductsDialog : public QWidget {
    Q_OBJECT
public:
    explicit ImportProductsDialog(std::function<void()> onDone, QWidget *parent = nullptr);

    static const std::vector<ImportColumn> &columnAliases() { return importColumns(); }

    void pickFile();
    // Reads the file for the found-columns preview; a file that does not read leaves them as they were.
    void analyzeFile(const QString &path);
    void importProducts();

    const std::optional<QString> &pickedFile() const { return picked_; }
    bool isImporting() const { return importing_; }
    const QStringList &found() const { return found_; }
    QString statusMessage() const { return status_.value_or(QString()); }
    const QStringList &errorLines() const { return errors_; }

    QPushButton *fileButton() const { return fileButton_; }
    SubmitButton *importButton() const { return importButton_; }
    QLabel *statusLabel() const { return statusLabel_; }
    QPlainTextEdit *errorBox() const { return errorBox_; }
    QWidget *foundPanel() const { return foundPanel_; }
    // "Reading columns..." while the preview reads, the rows done while an import runs.
    QLabel *activityLabel() const { return activityLabel_; }
    QToolButton *formatToggle() const { return formatToggle_; }
    // The supported columns and their aliases, shown while formatToggle is on.
    QScrollArea *formatList() const { return formatList_; }

signals:
    // After a preview has been read (or failed to), for tests and the status to follow.
    void analyzed();
    void importFinished();

private:
    void refresh();
    void rebuildChips();

    std::function<void()> onDone_;
    std::optional<QString> picked_;
    bool importing_ = false;
    std::optional<QString> status_;
    QStringList errors_;
    QStringList found_;
    bool analyzing_ = false;
    QString rowsText_;

    QToolButton *formatToggle_;
    QScrollArea *formatList_;
    QWidget *formatPanel_;
    QPushButton *fileButton_;
    QWidget *foundPanel_;
    QWidget *chips_;
    SubmitButton *importButton_;
    ActivitySpinner *progress_;
    QLabel *activityLabel_;
    QLabel *statusLabel_;
    QWidget *errorsPanel_;
    QPlainTextEdit *errorBox_;
};

// Opens the dialog over the whole window; onDone runs after an import that read its file.
OverlayDialog *showImportProductsDialog(std::function<void()> onDone);

} // namespace tillora
