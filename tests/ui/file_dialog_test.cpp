/*
 * Checks runFileDialog against the real modal dialog: a timer polls until it is up, records the
 * title and starting folder it shows, then types a name and accepts, or cancels. One case table
 * covers opening an existing file, saving where the extension is appended to a bare name, and
 * cancelling; each must start in the Documents folder and return the full path chosen, or nothing
 * when cancelled.
 */
#include <functional>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include "components/common/file_dialog.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

class FileDialogTest : public test::UiTest {
protected:
    // The Documents folder is created if missing so the dialog has a real folder to open in.
    void SetUp() override {
        UiTest::SetUp();
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        ASSERT_TRUE(QDir().mkpath(documents));
    }
    // Once the dialog is up: what it shows, then `answer` on its browser (accept or cancel).
    void whenOpen(std::function<void(QFileDialog *)> answer) {
        // The poll keeps a shared pointer to itself so each timer shot can schedule the same
        // function again.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, answer, poll] {
            auto *frame = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // runFileDialog blocks in a modal loop that processes timers, so the poll retries
            // every 20 ms until that loop shows the frame.
            if (!frame) return QTimer::singleShot(20, *poll);
            auto *heading = frame->findChild<QLabel *>(QStringLiteral("dialogTitle"));
            shownTitle = heading ? heading->text() : QString();
            auto *files = frame->findChild<QFileDialog *>();
            // A frame without an embedded file browser is rejected, so runFileDialog returns
            // instead of blocking the test.
            if (!files) return frame->reject();
            shownFolder = files->directory().absolutePath();
            answer(files);
        };
        QTimer::singleShot(20, *poll);
    }

    QString documents;
    QString shownTitle;
    QString shownFolder;
};

TEST_F(FileDialogTest, OpensUnderItsTitleInTheDocumentsFolderAndGivesWhatWasChosen) {
    QFile existing(QDir(documents).filePath("price_list.xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    struct Case {
        const char *name;
        FileDialogRequest request;
        QString typed;                   // the name chosen, or empty to cancel
        std::optional<QString> expected; // a name in the documents folder
    };
    const Case cases[] = {
        {"open", {.title = "Select Excel File", .extension = "xlsx"}, "price_list.xlsx", "price_list.xlsx"},
        {"save adds the extension",
         {.title = "Save Excel File", .extension = "xlsx", .save = true, .suggestedName = "sales.xlsx"},
         "march",
         "march.xlsx"},
        {"cancelled", {.title = "Select Excel File", .extension = "xlsx"}, "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shownTitle.clear();
        shownFolder.clear();
        whenOpen([typed = c.typed](QFileDialog *files) {
            QDialog *asDialog = files; // accept() is protected in QFileDialog, public in QDialog
            if (typed.isEmpty()) return asDialog->reject();
            // As typed into the name field.
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) name->setText(typed);
            asDialog->accept();
        });
        // Blocks until the poll answers the dialog; the recorded title and folder are then
        // compared below.
        const std::optional<QString> chosen = runFileDialog(c.request, window.get());
        EXPECT_EQ(shownTitle, c.request.title);
        EXPECT_EQ(shownFolder, QDir(documents).absolutePath());
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (c.expected) {
            // The result is a full path in Documents, so the save case shows that march became
            // march.xlsx.
            EXPECT_EQ(*chosen, QDir(documents).filePath(*c.expected));
        }
    }
}

} // namespace
