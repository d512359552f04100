/*
 * Builds the form that adds or edits a product category inside an overlay dialog. Given a
 * category, it starts filled in, is titled for editing and has a delete button; without one it
 * creates a new category. Save and delete are asynchronous attempts whose QFuture result reaches a
 * handler through whenDone. setBusy refuses further requests until that result arrives. On success
 * the caller's callback runs and the enclosing OverlayDialog is accepted. showAddCategory and
 * showEditCategory build the form, open its dialog and focus the name field.
 */
#include "screens/products/category_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/common/form_fields.h"
#include "components/common/form_item.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/category_db.h"
#include "screens/products/delete_confirmation.h"
#include "screens/products/product_form_style.h"
#include "utils/future_failure.h"

namespace tillora {

namespace {
// Icon for the delete button, drawn as line paths in the given colour.
QIcon trashIcon(const QColor &color) {
    return icons::lineIcon(QStringLiteral("<path d='M4 7h16'/><path d='M10 11v6'/><path d='M14 11v6'/>"
                                          "<path d='M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12'/>"
                                          "<path d='M9 7V4h6v3'/>"),
                           color);
}
} // namespace

// onDeleted may be empty; it only runs after a successful delete, which needs a category.
CategoryForm::CategoryForm(std::function<void(const Category &)> onSaved, std::function<void()> onDeleted,
                           std::optional<Category> category, QWidget *parent)
    : QWidget(parent), onSaved_(std::move(onSaved)), onDeleted_(std::move(onDeleted)), category_(std::move(category)) {
    setObjectName(category_ ? QStringLiteral("editCategoryForm") : QStringLiteral("addCategoryForm"));
    theme::setLook(this, theme::Look::form);
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    QLabel *heading = title(category_ ? QStringLiteral("Edit Category") : QStringLiteral("Add Category"),
                            {.color = theme::brand(), .size = theme::textPage}, this);
    heading->setObjectName(QStringLiteral("formTitle"));
    titleRow->addWidget(heading, 1);
    // Only an existing category can be deleted, so delete_ stays null for a new one and setBusy
    // checks for that.
    if (category_) {
        delete_ = new QToolButton(this);
        delete_->setObjectName(QStringLiteral("deleteCategoryButton"));
        delete_->setIcon(trashIcon(theme::failure()));
        delete_->setIconSize(QSize(24, 24));
        delete_->setToolTip(QStringLiteral("Delete Category"));
        delete_->setCursor(Qt::PointingHandCursor);
        delete_->setStyleSheet(theme::bareToolButtonSheet(theme::radiusControl, theme::failureWash()) +
                               QStringLiteral("QToolButton { padding: 4px; }"));
        connect(delete_, &QToolButton::clicked, this, &CategoryForm::confirmDelete);
        titleRow->addWidget(delete_);
    }
    column->addLayout(titleRow);
    column->addWidget(br(18, this));

    name_ = lineField(QStringLiteral("categoryName"), 42);
    name_->setPlaceholderText(QStringLiteral("Category Name"));
    image_ = lineField(QStringLiteral("categoryImage"), 42);
    image_->setPlaceholderText(QStringLiteral("https://example.com/image.jpg"));
    // In edit mode the fields start from the stored values; the image URL is shown untrimmed and
    // trimmed only on save.
    if (category_) {
        name_->setText(category_->name);
        image_->setText(category_->imageUrl);
    }
    nameError_ = fieldMessage(this);
    column->addWidget(labelledField(QStringLiteral("Category Name"), name_, nameError_));
    column->addWidget(br(14, this));
    column->addWidget(labelledField(QStringLiteral("Image URL (Optional)"), image_));
    column->addWidget(br(22, this));

    // Clicks go to submit(), which ignores them while a request is pending.
    submit_ = new SubmitButton([this] { submit(); }, false,
                               category_ ? QStringLiteral("Save Changes") : QStringLiteral("Add Category"), true, false, this);
    submit_->setAutoDefault(false);
    column->addWidget(submit_);
}

// Busy state drives the submit spinner and disables delete, so a save and a delete cannot overlap.
void CategoryForm::setBusy(bool busy) {
    busy_ = busy;
    submit_->setLoading(busy);
    if (delete_) delete_->setEnabled(!busy);
}

void CategoryForm::submit() {
    if (busy_) return;
    // The raw text is tested: a name of spaces passes and is stored as typed.
    const bool ok = !name_->text().isEmpty();
    showFieldMessage(name_, nameError_, ok ? QString() : QStringLiteral("Please enter a name"));
    if (!ok) return;
    const QString name = name_->text();
    // Only the image URL is trimmed; one of just spaces is stored as an empty string.
    const QString image = image_->text().trimmed();
    Category saved;
    // Editing changes only name and image on a copy of the loaded category; adding starts from
    // Category::create with the name.
    if (category_) {
        saved = category_->copyWith([&](Category &c) {
            c.name = name;
            c.imageUrl = image;
        });
    } else {
        saved = Category::create(name);
        saved.imageUrl = image;
    }
    // Busy is set before the save starts, so a second click or a delete is refused until the
    // handler clears it.
    setBusy(true);
    // The handler captures saved by value, so onSaved_ receives the category as it was sent to the
    // database.
    whenDone(this, attempt([&] { return CategoryDB::saveCategory(saved); }), [this, saved](QFuture<void> done) {
        setBusy(false);
        // On failure the form stays open with its input for another try; busy is already cleared.
        if (const auto reason = failureOf(done)) {
            showFailure(QStringLiteral("Could not save the category"), *reason);
            return;
        }
        if (onSaved_) onSaved_(saved);
        closeDialog();
    });
}

void CategoryForm::confirmDelete() {
    // Nothing happens for a new category or while a save or delete is pending.
    if (!category_ || busy_) return;
    // The confirmation can outlive this call, so its callback holds the form through a QPointer
    // and checks that it still exists and is idle before deleting.
    QPointer<CategoryForm> self(this);
    showDeleteConfirmation(
        QStringLiteral("Delete Category"),
        QStringLiteral("Are you sure you want to delete this category? Products in this category will be unassigned."),
        [self] {
            if (!self || self->busy_) return;
            // The id is copied out before the delete request starts.
            const QString id = self->category_->id;
            self->setBusy(true);
            whenDone(self.data(), attempt([&] { return CategoryDB::deleteCategory(id); }),
                     [form = self.data()](QFuture<void> done) {
                         form->setBusy(false);
                         if (const auto reason = failureOf(done)) {
                             showFailure(QStringLiteral("Could not delete the category"), *reason);
                             return;
                         }
                         // After a successful delete, onDeleted_ runs, if given, before the dialog
                         // closes.
                         if (form->onDeleted_) form->onDeleted_();
                         form->closeDialog();
                     });
        });
}

// Walks up the parents to the nearest OverlayDialog and accepts it; a form with no such ancestor
// is left open.
void CategoryForm::closeDialog() {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            dialog->accept();
            return;
        }
}

namespace {
// Wraps the form in a new OverlayDialog, opens it, then puts focus in the name field; the dialog
// is returned to the caller.
OverlayDialog *openForm(CategoryForm *form) {
    auto *dialog = new OverlayDialog(form);
    dialog->open();
    form->nameField()->setFocus(Qt::PopupFocusReason);
    return dialog;
}
} // namespace

OverlayDialog *showAddCategory(std::function<void(const Category &)> onSaved) {
    // Add mode: no delete callback and no category, so no delete button is built.
    return openForm(new CategoryForm(std::move(onSaved), {}, std::nullopt));
}

OverlayDialog *showEditCategory(const Category &category, std::function<void(const Category &)> onSaved,
                                std::function<void()> onDeleted) {
    return openForm(new CategoryForm(std::move(onSaved), std::move(onDeleted), category));
}

} // namespace tillora
