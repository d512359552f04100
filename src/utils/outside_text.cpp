/*
 * Checks and rewrites outside text before it reaches a header, a file name or a debug line. Two
 * predicates reject control characters and path-like names. escapedForDebug rewrites line-breaking
 * characters as visible escapes.
 */
#include "utils/outside_text.h"

#include <algorithm>

namespace tillora {

bool holdsControlCharacter(const QString &text) {
    // Each UTF-16 unit is tested on its own, so only C0 controls and DEL count here; a C1 control
    // such as U+0085 does not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool isPlainFileName(const QString &name) {
    // Any two dots in a row reject the name, so "a..b" fails as well as "..".
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) && !holdsControlCharacter(name);
}

QString escapedForDebug(const QString &text) {
    const auto breaksLine = [](QChar c) {
        return c.category() == QChar::Other_Control || c.unicode() == 0x2028 || c.unicode() == 0x2029;
    };
    // Text with nothing to escape is returned as it is, without building a new string.
    if (std::none_of(text.begin(), text.end(), breaksLine)) return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!breaksLine(c)) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: {
            const bool oneByte = c.unicode() <= 0xFF;
            out += QLatin1String(oneByte ? "\\x" : "\\u") +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(oneByte ? 2 : 4, QLatin1Char('0'));
        }
        }
    }
    return out;
}

} // namespace tillora
