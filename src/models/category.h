#pragma once

#include <cstdint>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "models/record.h"

namespace tillora {

struct Category : CopyWith<Category> {
    QString id;
    QString name;
    QString imageUrl;
    QString description;
    bool isActive = true;
    int64_t displayOrder = 0; // shown, but no list is sorted by it
    QDateTime createdAt;
    QDateTime updatedAt;
    int64_t usageCount = 0;
    Map additionalInfo;

    // An active category made now with a new id.
    static Category create(const QString &name);

    // A stored map without an id gets a new one on every read.
    static Category fromMap(const Map &map);
    // A stored map without an id takes the box key it is stored under.
    static Category fromMap(const Map &map, const QString &fallbackId);
    Map toMap() const;

    // A changed copy whose updatedAt is now (unless the change sets it itself).
    template <typename F>
    Category copyWith(F &&change) const {
        return CopyWith<Category>::copyWith([&](Category &c) {
            c.updatedAt = nowForUpdate();
            std::forward<F>(change)(c);
        });
    }

    friend bool operator==(const Category &a, const Category &b);

private:
    static QDateTime nowForUpdate();
    static Category read(const Map &map, const std::optional<QString> &fallbackId);
    auto tie() const {
        return std::tie(id, name, imageUrl, description, isActive, displayOrder, createdAt, updatedAt, usageCount,
                        additionalInfo);
    }
};

inline bool operator==(const Category &a, const Category &b) { return a.tie() == b.tie(); }

} // namespace tillora
