#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QFrame>
#include <QFuture>

#include <QIcon>
#include <QPushButton>
#include <QString>

#include "calculations/sale_figures.h"
#include "controllers/sale_operations.h"
#include "models/bill_item_model.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"

class QLabel;

namespace tillora {

class OverlayDialog;

// Small pieces the counter's dialogs share: icons, chips, tappable cards and the sale figures.

namespace counter_icons {
QIcon keyboard(const QColor &color);
QIcon print(const QColor &color);
QIcon cart(const QColor &color);
QIcon personAdd(const QColor &color);
QIcon phone(const QColor &color);
QIcon payments(const QColor &color);
QIcon receipt(const QColor &color);
QIcon save(const QColor &color);
QIcon pause(const QColor &color);
QIcon cash(const QColor &color);
} // namespace counter_icons

// A filled button of one colour with white text, a lighter fill when disabled. It never becomes
// the default button and takes no focus, so the Enter that ends a scanned code cannot press it.
QPushButton *fillButton(const QString &label, const QColor &color, const QIcon &icon = {}, QWidget *parent = nullptr);
// A rounded chip: the brand colour with white text when selected, light grey otherwise.
QPushButton *chipButton(const QString &label, QWidget *parent = nullptr);
void setChipSelected(QPushButton *chip, bool selected, const QColor &selectedColor);
// Makes a button unreachable for a scanner's Enter (no default, no auto-default, no focus).
void scannerSafe(QPushButton *button);

// An icon as a fixed-size label.
QLabel *iconLabel(const QIcon &icon, int size, QWidget *parent = nullptr);
// A round avatar with a person drawn inside.
QLabel *avatarLabel(int size, const QColor &fill, const QColor &iconColor, QWidget *parent = nullptr);

// A frame that reports a left click released inside it.
class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};

// The overlay dialog a widget sits in, or null.
OverlayDialog *enclosingDialog(const QWidget *widget);

} // namespace tillora
