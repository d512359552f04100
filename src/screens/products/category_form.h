#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "models/category.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace tillora {

class OverlayDialog;
class SubmitButton;

// Adds a category, or renames, re-pictures and deletes the one it is given. It waits for its write:
// presses meanwhile are ignored, and a failed write keeps the form open with the reason in red.
class CategoryForm : public QWidget {
    Q_OBJECT
public:
    CategoryForm(std::function<void(const Category &)> onSaved, std::function<void()> onDeleted,
                 std::optional<Category> category, QWidget *parent = nullptr);

    bool isEditMode() const { return category_.has_value(); }
    void submit();
    void confirmDelete();

    QLineEdit *nameField() const { return name_; }
    QLineEdit *imageField() const { return image_; }
    QLabel *nameError() const { return nameError_; }
    SubmitButton *submitButton() const { return submit_; }
    QToolButton *deleteButton() const { return delete_; }

private:
    void setBusy(bool busy);
    void closeDialog();

    std::function<void(const Category &)> onSaved_;
    std::function<void()> onDeleted_;
    std::optional<Category> category_;
    bool busy_ = false;
    QLineEdit *name_;
    QLineEdit *image_;
    QLabel *nameError_;
    SubmitButton *submit_;
    QToolButton *delete_ = nullptr;
};

OverlayDialog *showAddCategory(std::function<void(const Category &)> onSaved);
OverlayDialog *showEditCategory(const Category &category, std::function<void(const Category &)> onSaved,
                                std::function<void()> onDeleted);

} // namespace tillora
