#include "utils/ulid.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include <QRandomGenerator>
#include <QUuid>

#include "utils/clock.h"

namespace tillora {

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr qint64 kMaxTime = (qint64(1) << 48) - 1;

int digitValue(QChar c)
{
    const char u = char(c.toUpper().unicode());
    for (int i = 0; i < 32; ++i) {
        if (kAlphabet[i] == u)
            return i;
    }
    return -1;
}

} // namespace

QString ulidText(qint64 msecsSinceEpoch, const UlidRandomness &randomness)
{
    if (msecsSinceEpoch < 0 || msecsSinceEpoch > kMaxTime)
        throw std::out_of_range("ULID time outside 48 bits");
    QString text(26, QLatin1Char('0'));
    // 48 time bits in ten characters (the first carries only three bits).
    quint64 time = quint64(msecsSinceEpoch);
    for (int i = 9; i >= 0; --i) {
        text[i] = QLatin1Char(kAlphabet[time & 31]);
        time >>= 5;
    }
    // 80 random bits are exactly sixteen characters, five bytes to eight characters.
    for (int half = 0; half < 2; ++half) {
        quint64 bits = 0;
        for (int b = 0; b < 5; ++b)
            bits = (bits << 8) | randomness[half * 5 + b];
        for (int i = 7; i >= 0; --i) {
            text[10 + half * 8 + i] = QLatin1Char(kAlphabet[bits & 31]);
            bits >>= 5;
        }
    }
    return text;
}

QString newUlid()
{
    // One draw from the system source for all ten bytes: a draw per byte costs a system call each.
    std::array<quint32, 3> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    UlidRandomness randomness;
    std::memcpy(randomness.data(), words.data(), randomness.size());
    return ulidText(Clock::now().toMSecsSinceEpoch(), randomness);
}

QString uuid()
{
    return newUlid();
}

QString uuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<qint64> ulidTime(const QString &text)
{
    if (text.size() != 26)
        return std::nullopt;
    qint64 time = 0;
    for (int i = 0; i < 26; ++i) {
        const int v = digitValue(text[i]);
        if (v < 0 || (i == 0 && v > 7)) // a first character above 7 overflows 128 bits
            return std::nullopt;
        if (i < 10)
            time = (time << 5) | v;
    }
    return time;
}

} // namespace tillora
