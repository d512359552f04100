#pragma once

#include <QAbstractButton>
#include <QTimer>

#include "models/section.h"

namespace tillora {

// A section in the strip: white on the brand green when selected, black on grey otherwise; in edit
// mode a green border and an edit mark. A tap is clicked(); holding it down is longPressed().
class SectionChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    SectionChip(const Section &section, bool selected, bool editMode, QWidget *parent = nullptr);

    const Section &section() const { return section_; }
    bool isSelected() const { return selected_; }
    bool isEditMode() const { return editMode_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

signals:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A right-click is the desktop's long press.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Section section_;
    bool selected_;
    bool editMode_;
    bool longPressFired_ = false;
    QTimer hold_;
};

} // namespace tillora
