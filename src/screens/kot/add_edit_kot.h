#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "models/kot_option.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tillora {

class OverlayDialog;

// The option form: label, price (with the fixed "AED" suffix) and parent. It closes with the
// resulting option; "Cancel" closes without one.
class AddEditKot : public QWidget {
    Q_OBJECT
public:
    // start: the option the form starts from (an option to edit, or a prepared new one), or none for
    // an empty form. editing: whether start is a stored option.
    AddEditKot(std::optional<KotOption> start, bool editing, const std::vector<KotOption> &options,
               std::function<void(const KotOption &)> onResult, QWidget *parent = nullptr);

    QLabel *heading() const { return heading_; }
    QLineEdit *labelField() const { return label_; }
    QLineEdit *priceField() const { return price_; }
    QComboBox *parentField() const { return parent_; }
    QLabel *message() const { return message_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }

    // "Confirm": the option made of the fields, or nothing when the label is empty or the price is
    // refused (with a message).
    void onConfirm();

private:
    std::optional<KotOption> start_;
    std::function<void(const KotOption &)> onResult_;
    // A stored parent that is not offered (not a top-level option): kept unless another is picked.
    std::optional<QString> keptParent_;
    QLabel *heading_;
    QLineEdit *label_;
    QLineEdit *price_;
    QComboBox *parent_;
    QLabel *message_;
    QPushButton *confirm_;
    QPushButton *cancel_;
};

// Opens the form over the main window; onResult runs once with the option when it is confirmed.
OverlayDialog *showAddEditKot(std::optional<KotOption> start, bool editing, const std::vector<KotOption> &options,
                              std::function<void(const KotOption &)> onResult);

} // namespace tillora
