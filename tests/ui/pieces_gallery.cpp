// Grabs the pieces Qt draws for us (an open drop-down, the calendar, the file dialogs) and the customer
// picker with nobody in it to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='PiecesGallery*'
#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "components/common/date_picker.h"
#include "components/common/file_picker.h"
#include "components/common/overlay_dialog.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_customer.h"
#include "gallery_support.h"
#include "screens/customers/customer_forms.h"
#include "screens/export/save_file_chooser.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

class PiecesGallery : public test::GalleryTest {
protected:
    void closeDialogs() {
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
        settle();
    }
    // A modal dialog runs its own loop: grab it from inside that loop as NAME.png, then close it.
    void grabModalLater(const QString &name) {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, name, poll] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) return QTimer::singleShot(50, *poll);
            QTest::qWait(200);
            modal->grab().save(QDir(out).filePath(name + ".png"));
            if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
            else modal->close();
        };
        QTimer::singleShot(50, *poll);
    }
};

TEST_F(PiecesGallery, OpenDropDown) {
    showAddCustomerDialog([](const CustomerModel &) {});
    settle();
    auto *form = window->findChild<CustomerFormWidget *>();
    ASSERT_NE(form, nullptr);
    form->typeField()->showPopup();
    QTest::qWait(300);
    // The list is a window of its own: draw the form and the list where they are on screen.
    QImage picture = window->grab().toImage();
    QWidget *popup = form->typeField()->view()->window();
    {
        QPainter p(&picture);
        p.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    picture.save(QDir(out).filePath("dropdown_open.png"));
    form->typeField()->hidePopup();
    closeDialogs();
}

TEST_F(PiecesGallery, Calendar) {
    auto chosen = openDatePicker(window.get(), {QDate(2020, 1, 1), QDate(2025, 3, 17), QDate(2025, 12, 31)});
    shot("date_picker");
    closeDialogs();
}

TEST_F(PiecesGallery, FileDialogs) {
    grabModalLater("file_open_dialog");
    filePicker().openFile("Select Excel File", "xlsx");
    settle();
    grabModalLater("file_save_dialog");
    SaveFileChooser::current().chooseSavePath("Save Excel File", "xlsx", "sales.xlsx");
    settle();
}

TEST_F(PiecesGallery, CustomerPickerWithNobody) {
    SelectCustomer *picker = selectCustomer([](const CustomerModel &) {}, std::nullopt);
    shot("customer_picker_empty");
    closePicker(picker);
    settle();
}

} // namespace
