#include "kevra/binary/frame.h"

namespace kevra {

QString Frame::toString() const {
    const QString len = length ? QString::number(*length) : QStringLiteral("null");
    const QString k = key.isInt() ? key.toString() : key.toString();
    if (deleted) return QStringLiteral("Frame.deleted(key: %1, length: %2)").arg(k, len);
    return QStringLiteral("Frame(key: %1, value: %2, length: %3, offset: %4)")
        .arg(k, value.debugString(), len)
        .arg(offset);
}

} // namespace kevra
