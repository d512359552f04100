#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "models/printer_device.h"

class QLabel;
class QLayout;

namespace tillora {

// A rounded choice: a segment of the printer type and page size rows, or a chip of the
// connection type. Selected ones are tinted (segments) or filled (chips) with the brand colour.
class PrintChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { segment, chip };
    PrintChoiceButton(const QString &label, const QIcon &icon, Look look, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    Look look_;
    bool selected_ = false;
};

// One found printer: the print icon, its name and a green check when it is the stored default.
class FoundPrinterEntry : public QAbstractButton {
    Q_OBJECT
public:
    FoundPrinterEntry(const PrinterDevice &device, bool isDefault, QWidget *parent = nullptr);

    const PrinterDevice &device() const { return device_; }
    // The name as shown: "Unknown Printer" when the device has none.
    QString shownName() const { return text(); }
    bool isDefault() const { return isDefault_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrinterDevice device_;
    bool isDefault_;
};

// The small drawing pieces the print page's parts share.
namespace print_look {

// An icon of the given size painted in one colour.
QLabel *iconLabel(const QIcon &icon, int size, const QColor &color, QWidget *parent);
// A label that draws no box of its own and lets clicks through to what holds it.
QLabel *plain(QLabel *label);
QLabel *sectionHeading(const QString &content, QWidget *parent);
// Empties a layout that is rebuilt; its widgets are deleted once the tap that led here has returned.
void clearLayout(QLayout *layout);

} // namespace print_look

} // namespace tillora
