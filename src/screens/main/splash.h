#pragma once

#include <memory>

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "models/app_user.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class FlowLayout;
class NumericKeypad;

// One staff member's card on the sign-in screen; a click asks for their PIN.
class StaffCard : public QFrame {
    Q_OBJECT
public:
    explicit StaffCard(const AppUser &user, QWidget *parent = nullptr);
    const AppUser &user() const { return user_; }

signals:
    void clicked(const AppUser &user);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AppUser user_;
};

// The content of the PIN dialog. Digits come only from its keypad; a click outside the dialog
// closes it without signing in.
class PinDialog : public QWidget {
    Q_OBJECT
public:
    explicit PinDialog(const AppUser &user, QWidget *parent = nullptr);

    const AppUser &user() const { return user_; }
    QLineEdit *field() const { return field_; }
    NumericKeypad *keypad() const { return keypad_; }
    QPushButton *loginButton() const { return login_; }
    // Compares the entered digits with the stored PIN as text; signs in or says "Incorrect PIN".
    void submit();

private:
    AppUser user_;
    QLineEdit *field_ = nullptr;
    NumericKeypad *keypad_ = nullptr;
    QPushButton *login_ = nullptr;
};

// The first screen: the store's header and a card for every active staff member who may use the
// till. Signing in replaces the whole screen stack with the main navigation.
class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(QWidget *parent = nullptr);
    ~Splash() override;

    // Opens the PIN dialog for user over the main window and returns at once.
    void loginUser(const AppUser &user);
    // Whether the screen shows "No Staffs Found" rather than cards.
    bool showsEmptyLayout() const { return emptyLayout_; }

private:
    void build();
    QWidget *buildCardsLayout(const std::vector<AppUser> &users);
    QWidget *buildEmptyLayout();

    std::unique_ptr<kevra::BoxListenable> staffChanges_;
    QVBoxLayout *root_ = nullptr;
    QPointer<QWidget> content_;
    bool emptyLayout_ = false;
};

} // namespace tillora
