#pragma once

#include <functional>
#include <vector>

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "components/common/overlay_dialog.h"
#include "constants/addons.h"

class QPushButton;

namespace tillora {

class AddonsSection;
class LoadStateView;
class ToggleSwitch;

// One add-on of the store: icon, name and description; white with a brand border when active.
class AddonCard : public QFrame {
    Q_OBJECT
public:
    AddonCard(const AddonEntry &entry, bool active, std::function<void()> onTap, QWidget *parent = nullptr);

    QString addonId() const { return id_; }
    bool isActive() const { return active_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString id_;
    bool active_;
    std::function<void()> onTap_;
};

// The body of an add-on's details dialog. Its switch and its button keep working after the store
// that opened it is gone.
class AddonDetails : public QWidget {
    Q_OBJECT
public:
    // store may be null; it is refreshed after a toggle while it still exists.
    AddonDetails(const AddonEntry &entry, bool active, QPointer<AddonsSection> store, QWidget *parent = nullptr);

    void setDialog(OverlayDialog *dialog) { dialog_ = dialog; }
    // Null unless the add-on is active and may have its own tab.
    ToggleSwitch *showInMenuSwitch() const { return switch_; }
    QPushButton *closeButton() const { return close_; }
    QPushButton *toggleButton() const { return toggle_; } // "Activate" or "Deactivate"

private:
    void requestShowInMenu(bool value);
    void toggleAddon();

    AddonEntry entry_;
    bool active_;
    bool busy_ = false;
    QPointer<AddonsSection> store_;
    QPointer<OverlayDialog> dialog_;
    ToggleSwitch *switch_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *toggle_ = nullptr;
};

// The add-on store: a grid of the add-ons offered to the shop kind, each opening its details.
class AddonsSection : public QWidget {
    Q_OBJECT
public:
    explicit AddonsSection(QWidget *parent = nullptr);

    // Eateries get the eatery add-ons, retail shops the retail ones, other kinds those offered to both.
    static std::vector<AddonEntry> offeredAddons();

    const std::vector<AddonEntry> &offered() const { return offered_; }
    // The store's own copy of the active ids, refreshed after each toggle.
    const QStringList &activeIds() const { return activeIds_; }
    AddonCard *card(const QString &id) const;

    OverlayDialog *showAddonDetails(const AddonEntry &entry);
    void reloadActive();

private:
    void rebuildCards();

    std::vector<AddonEntry> offered_;
    QStringList activeIds_;
    QWidget *grid_ = nullptr;
    LoadStateView *failure_ = nullptr;
    std::vector<QPointer<AddonCard>> cards_;
};

} // namespace tillora
