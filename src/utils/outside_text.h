#pragma once

#include <QString>

namespace tillora {

// Rules for text that comes from outside the program (settings, replies, scanned codes, file names)
// on its way into a header, a file name or the debug output.

// Whether text holds a control character (below U+0020, or U+007F). In a header value one would
// end the header line and start one of its own, so such a value is never sent.
bool holdsControlCharacter(const QString &text);

// Whether name can only mean a file directly inside a folder: not empty, not ".", no "/", "\\",
// ".." or control character (a NUL would cut the name short).
bool isPlainFileName(const QString &name);

// The text with every control character (C0, U+007F, C1) and line or paragraph separator written
// as an escape ("\n", "\r", "\t", otherwise "\x1B" or "\u2028"), so outside text cannot break
// a debug line or forge one.
QString escapedForDebug(const QString &text);

} // namespace tillora
