#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "models/record.h"

namespace tillora {

// A priced kitchen note. Options without a parent are groups; the others belong to the group their
// parentId names.
struct KotOption : CopyWith<KotOption> {
    QString id; // a UUID v4 or a ULID, made by the management screen
    QString label;
    double price = 0.0; // per unit of the line, untaxed
    std::optional<QString> parentId;

    bool isGroup() const { return !parentId.has_value(); }

    static KotOption fromMap(const Map &map);
    Map toMap() const;

    friend bool operator==(const KotOption &a, const KotOption &b);

private:
    auto tie() const { return std::tie(id, label, price, parentId); }
};

inline bool operator==(const KotOption &a, const KotOption &b) { return a.tie() == b.tie(); }

} // namespace tillora
