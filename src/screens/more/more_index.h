#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class SettingsChanges;

// A tile of the More menu: icon and name, brand-filled when selected.
class MoreMenuTile : public QAbstractButton {
    Q_OBJECT
public:
    MoreMenuTile(const QString &name, const QIcon &icon, bool selected, std::function<void()> onTap,
                 QWidget *parent = nullptr);

    QString name() const { return text(); }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {230, 50}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    bool selected_;
};

// The "More" page: a menu of the active add-ons with the store at its end, and the selected entry's
// screen beside it. Follows the add-on switches live and keeps its selection by position.
class MoreIndex : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kStoreId = "addon-manage";

    explicit MoreIndex(QWidget *parent = nullptr);
    ~MoreIndex() override;

    // The screen of a menu entry; ids without one get a "not implemented" notice.
    static QWidget *getWidget(const QString &id, QWidget *parent = nullptr);

    // The ids of the menu as last built, the store last.
    const QStringList &menuIds() const { return ids_; }
    int selectedPosition() const { return selected_; }
    QWidget *currentScreen() const { return screen_; }
    QList<MoreMenuTile *> tiles() const;

    // As a tap on the tile at that position.
    void select(int position);

public slots:
    // Re-reads the switches; the shown screen stays while its entry stays at the selected position.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPanel();

    SettingsChanges *changes_ = nullptr;
    QStringList ids_;
    int selected_ = 0;
    QString shownId_;
    QVBoxLayout *menu_ = nullptr;
    QLabel *failure_ = nullptr; // why the menu holds only the store
    QFrame *panel_ = nullptr;
    QVBoxLayout *panelLayout_ = nullptr;
    std::vector<QPointer<MoreMenuTile>> tiles_;
    QPointer<QWidget> screen_;
};

} // namespace tillora
