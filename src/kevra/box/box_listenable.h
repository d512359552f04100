#pragma once

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QObject>

#include "kevra/box/box.h"

namespace kevra {

// Turns a box's change events into calls screens can follow. Subscribes to the box only while it
// has a listener: a callback added with addListener or a connection to the changed() signal.
class BoxListenable : public QObject {
    Q_OBJECT
public:
    BoxListenable(BoxPtr box, std::optional<std::vector<Key>> keys, QObject *parent = nullptr);
    ~BoxListenable() override;

    const BoxPtr &value() const { return box_; }
    // Returns an id for removeListener. Throws KevraError when the box is closed.
    int addListener(std::function<void()> listener);
    void removeListener(int id);
    bool isSubscribed() const { return subscription_.isActive(); }

signals:
    // Once per delivered event that passes the key filter.
    void changed();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void updateSubscription();
    void onEvent(const BoxEvent &event);

    BoxPtr box_;
    std::optional<std::unordered_set<Key, KeyHash>> keys_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
    int signalConnections_ = 0;
    Subscription subscription_;
};

} // namespace kevra
