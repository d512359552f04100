#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStringListModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "components/common/popup_lists.h"
#include "gallery_support.h"

using namespace tillora;

namespace {

// Pop-up lists in the app's own look: the frame of the drop-downs, never Qt's square grey one.
class PopupListsTest : public test::GalleryTest {
protected:
    // The colour of the frame's top edge, in the middle, as the list paints it.
    static QColor topEdge(QWidget *list) {
        const QImage image = list->grab().toImage();
        return image.pixelColor(image.width() / 2, 0);
    }
    QComboBox *dropDown() {
        auto *combo = new QComboBox(window.get());
        combo->addItems({"Cash", "Card", "Credit"});
        combo->show();
        combo->showPopup();
        settle();
        return combo;
    }
};

TEST_F(PopupListsTest, SuggestionsAndMenusShareTheDropDownsFrame) {
    QComboBox *combo = dropDown();
    const QColor branded = topEdge(combo->view());
    combo->hidePopup();

    auto *field = new QLineEdit(window.get());
    auto *completer = new QCompleter(new QStringListModel({"sales_0314.xlsx", "sales_0315.xlsx"}, field), field);
    field->setCompleter(completer);
    const QColor stock = topEdge(completer->popup());
    markPopupLists(field);
    field->show();
    field->setFocus();
    QTest::keyClicks(field, "sal");
    settle();
    ASSERT_TRUE(completer->popup()->isVisible());
    // Pictures of the lists themselves: a window grab leaves top-level pop-ups out.
    completer->popup()->grab().save(QDir(out).filePath("popup_suggestions.png"));
    combo->view()->grab().save(QDir(out).filePath("popup_dropdown.png"));
    EXPECT_EQ(topEdge(completer->popup()).name().toStdString(), branded.name().toStdString());
    EXPECT_NE(stock.name().toStdString(), branded.name().toStdString()) << "unmarked, the list keeps Qt's frame";
    completer->popup()->hide();

    QMenu menu(window.get());
    menu.addAction("Copy");
    menu.addAction("Paste");
    menu.popup(QPoint(100, 100));
    settle();
    menu.grab().save(QDir(out).filePath("popup_menu.png"));
    EXPECT_EQ(topEdge(&menu).name().toStdString(), branded.name().toStdString());
    menu.hide();
}

// The save chooser's own dialog: its name suggestions are the marked kind.
TEST_F(PopupListsTest, TheFileDialogsNameSuggestionsAreMarked) {
    QFileDialog dialog(window.get());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    markPopupLists(&dialog);
    const QList<QCompleter *> completers = dialog.findChildren<QCompleter *>();
    ASSERT_FALSE(completers.isEmpty());
    for (QCompleter *c : completers) EXPECT_TRUE(c->popup()->property(kPopupListProperty).toBool());
}

} // namespace
