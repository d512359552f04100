#pragma once

#include <array>

#include <QFrame>
#include <QLineEdit>
#include <QPointer>

class QPushButton;

namespace tillora {

// Four rows of three keys (1-9, ".", 0, backspace) that edit the controller's text directly; the
// field's validator does not apply to them. The keypad keeps no state of its own.
class NumericKeypad : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBackspace = 11;

    explicit NumericKeypad(QLineEdit *controller, QWidget *parent = nullptr);

    QLineEdit *controller() const { return controller_; }
    // Key k = 3 * row + column: 0-8 are "1"-"9", 9 is ".", 10 is "0", 11 is backspace.
    QPushButton *key(int k) const { return keys_.at(size_t(k)); }
    // What a press of key k does to the controller's text.
    void press(int k);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int keyHeightFor(int panelWidth) const;

    QPointer<QLineEdit> controller_;
    std::array<QPushButton *, 12> keys_{};
};

} // namespace tillora
