#include "services/xlsx/text_store.h"

#include <cstring>

#include "services/xlsx/xlsx_error.h"

namespace tillora::xlsx {

namespace {

// Whether every surrogate is half of a pair, so UTF-8 holds the text as it is.
bool pairsEverySurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        else return false;
    }
    return true;
}

// The store's references are 32 bits: far more than the reader's budget lets it hold.
void checkRoom(size_t held, size_t adding) {
    if (held + adding >= TextStore::kWide) failTooLarge();
}

} // namespace

TextStore::Ref TextStore::add(QStringView text) {
    const char16_t *u = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && u[i] < 0x80) ++i;
    if (i == n) {
        // ASCII, as numbers and most product texts are: no conversion.
        checkRoom(utf8_.size(), size_t(n));
        const Ref ref{uint32_t(utf8_.size()), uint32_t(n)};
        for (qsizetype k = 0; k < n; ++k) utf8_.push_back(char(u[k]));
        return ref;
    }
    if (!pairsEverySurrogate(text)) {
        checkRoom(wide_.size(), 1);
        wide_.push_back(text.toString());
        wideBytes_ += int64_t(text.size()) * 2 + 32;
        return {uint32_t(wide_.size() - 1), kWide};
    }
    const QByteArray utf8 = text.toUtf8();
    return addUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

TextStore::Ref TextStore::addUtf8(std::string_view utf8) {
    checkRoom(utf8_.size(), utf8.size());
    const Ref ref{uint32_t(utf8_.size()), uint32_t(utf8.size())};
    utf8_.append(utf8);
    return ref;
}

QString TextStore::text(Ref ref) const {
    if (ref.size == kWide) return wide_[ref.at];
    const char *p = utf8_.data() + ref.at;
    // QString::fromUtf8 drops a byte order mark at the start; in a cell it is a character.
    if (ref.size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(p + 3, qsizetype(ref.size - 3));
    return QString::fromUtf8(p, qsizetype(ref.size));
}

int64_t TextStore::bytes() const {
    return int64_t(utf8_.capacity()) + wideBytes_ + int64_t(wide_.capacity() * sizeof(QString));
}

} // namespace tillora::xlsx
