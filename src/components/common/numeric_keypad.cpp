/*
 * Builds a 4x3 grid of keys that append digits or a single decimal point to a line edit, or remove
 * its last character, by replacing the edit's text. Key heights follow the panel width, so each
 * key stays about 1.5 times wider than tall. The constructor sizes the keys for the widest panel,
 * and resizeEvent recomputes them. Everything a press does is read from and written to the
 * controller's text.
 */
#include "components/common/numeric_keypad.h"

#include <cmath>

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "components/common/icons.h"
#include "components/common/theme.h"

namespace tillora {

namespace {
constexpr int kGap = 8;
constexpr int kPadding = 12;
constexpr int kMaxWidth = 400;
constexpr double kAspect = 1.5;
} // namespace

NumericKeypad::NumericKeypad(QLineEdit *controller, QWidget *parent) : QFrame(parent), controller_(controller) {
    setObjectName(QStringLiteral("numericKeypad"));
    setStyleSheet(theme::sheet(QStringLiteral("#numericKeypad { background: @surface; border: 1px solid %1; border-radius: @radiusCard; }"
                                              "#numericKeypad QPushButton { background: %2; color: %3; border: none; border-radius: @radiusControl; }"
                                              "#numericKeypad QPushButton:hover { background: %4; }"
                                              "#numericKeypad QPushButton:pressed { background: %5; }"))
                      .arg(theme::css(theme::border()), theme::css(theme::keyFill()), theme::css(theme::textDark()),
                           theme::css(theme::keyFill().darker(106)), theme::css(theme::keyFill().darker(118))));
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    grid->setSpacing(kGap);
    // There are only eleven labels because index 11 is backspace, which gets an icon instead;
    // labels is therefore read only for 0 to 10.
    static const char *const labels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0"};
    for (int k = 0; k < 12; ++k) {
        auto *button = new QPushButton(this);
        if (k == kBackspace) {
            button->setIcon(icons::backspace(theme::textDark()));
            button->setIconSize(QSize(24, 24));
            button->setAccessibleName(QStringLiteral("Backspace"));
        } else {
            button->setText(QString::fromLatin1(labels[k]));
            button->setFont(theme::displayFont(theme::textDisplay, 600));
        }
        // The field keeps the focus while keys are pressed.
        button->setFocusPolicy(Qt::NoFocus);
        // Only backspace repeats while held, so holding it removes one character after another.
        button->setAutoRepeat(k == kBackspace);
        button->setMinimumWidth(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Heights start at the value for the full 400 width; resizeEvent shrinks them when the
        // panel is narrower.
        button->setFixedHeight(keyHeightFor(kMaxWidth));
        connect(button, &QPushButton::clicked, this, [this, k] { press(k); });
        // k / 3 and k % 3 put key 10 ("0") in the middle of the fourth row and backspace at its
        // right.
        grid->addWidget(button, k / 3, k % 3);
        keys_[size_t(k)] = button;
    }
}

void NumericKeypad::press(int k) {
    // The QPointer reads as null once the controller is destroyed, and presses then do nothing. An
    // out-of-range key is ignored too.
    if (!controller_ || k < 0 || k > kBackspace) return;
    QString text = controller_->text();
    if (k == kBackspace) {
        if (text.isEmpty()) return;
        // A character outside the basic plane is two code units; removing one would leave half of it.
        const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
    } else if (k == 9) {
        // A second decimal point is refused. Digit keys always append, with no limit on length and
        // no check for leading zeros.
        if (text.contains(QLatin1Char('.'))) return;
        text += QLatin1Char('.');
    } else {
        // Keys 0 to 8 map to '1' to '9' by offset, so key 4 gives '5'.
        text += k == 10 ? QLatin1Char('0') : QLatin1Char(char('1' + k));
    }
    controller_->setText(text);
    // The cursor is placed after the last character, where every key acts.
    controller_->setCursorPosition(int(text.size()));
}

int NumericKeypad::keyHeightFor(int panelWidth) const {
    // At the full 400 width, (400 - 24 - 16) / 3 = 120 wide, giving 120 / 1.5 = 80 high. At 250
    // wide, a key is 70 wide and rounds to 47 high; the height never drops below 24.
    const int keyWidth = (std::min(panelWidth, kMaxWidth) - 2 * kPadding - 2 * kGap) / 3;
    return std::max(24, int(std::lround(keyWidth / kAspect)));
}

QSize NumericKeypad::sizeHint() const {
    // Uses the current key height: at full width, 2*12 + 4*80 + 3*8 = 368.
    return QSize(kMaxWidth, 2 * kPadding + 4 * keys_[0]->maximumHeight() + 3 * kGap);
}

void NumericKeypad::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // The keys keep their width to height ratio when the panel is narrower than 400.
    const int h = keyHeightFor(width());
    // The keys are reset and updateGeometry is called only when the height changes, so the layout
    // is not asked again on every resize.
    if (keys_[0]->maximumHeight() != h) {
        for (QPushButton *button : keys_) button->setFixedHeight(h);
        updateGeometry();
    }
}

} // namespace tillora
