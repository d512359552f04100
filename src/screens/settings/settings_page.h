#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

namespace tillora {

class FactoryReset;

// A tile of the settings menu: the icon, a 10 gap and the name; filled with the brand colour (white
// icon and name) when selected, with a faint brand tint (black) otherwise.
class SettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingsTile(const QString &name, const QIcon &icon, QWidget *parent = nullptr);

    QString name() const { return text(); }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    bool selected_ = false;
};

// The "Settings" tab: the menu ("Print", "Factory Reset") on the left and the selected entry's panel
// on the right in a white rounded panel that scrolls when taller than the window. The panels are
// made once with the page, so switching keeps their state.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // As a tap on the menu entry at this position.
    void select(int index);

    QList<SettingsTile *> tiles() const { return tiles_; }
    QList<QWidget *> panels() const { return panels_; }
    QWidget *currentPanel() const { return panels_.value(selected_); }
    FactoryReset *factoryReset() const { return factoryReset_; }

private:
    QList<SettingsTile *> tiles_;
    QList<QWidget *> panels_;
    FactoryReset *factoryReset_ = nullptr;
    int selected_ = 0;
};

} // namespace tillora
