#pragma once

#include <functional>

#include <QPushButton>

namespace tillora {

class ActivitySpinner;

// The brand-coloured form button, 50 high and at least 150 wide: wider when its label needs it, or as
// wide as allowed when full width. While loading it shows a spinner in place of the label; while
// loading or disabled it cannot be pressed.
class SubmitButton : public QPushButton {
    Q_OBJECT
public:
    SubmitButton(std::function<void()> onPressed, bool loading, const QString &label, bool fullWidth, bool disabled,
                 QWidget *parent = nullptr);

    bool isLoading() const { return loading_; }
    QString label() const { return label_; }
    ActivitySpinner *spinner() const { return spinner_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Screens toggle this around a save instead of building a new button.
    void setLoading(bool loading);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    std::function<void()> onPressed_;
    bool loading_;
    QString label_;
    bool disabled_;
    ActivitySpinner *spinner_;
};

} // namespace tillora
