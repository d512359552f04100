/*
 * Pins three checks on text from outside the program: whether a name is a plain file name, how
 * control and line-breaking characters are escaped for debug output, and whether a text holds a
 * control character. Failing file-name cases are labelled with the escaped text, so each one stays
 * on one log line.
 */
#include "utils/outside_text.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

// Puts one UTF-16 unit between two UTF-8 parts, so NUL and other controls can sit inside a test
// text.
QString withChar(const char *before, char16_t c, const char *after) {
    return QString::fromUtf8(before) + QChar(c) + QString::fromUtf8(after);
}

TEST(OutsideText, PlainFileNamesAreNamesDirectlyInAFolder) {
    // A plain name is non-empty, holds no slash, backslash, control character or "..", and may
    // start with a dot.
    const std::pair<QString, bool> cases[] = {
        {"logo.png", true},
        {"store logo (2).png", true},
        {".hidden.png", true},
        {"شعار.png", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x.png", false},
        {"a/b.png", false},
        {"/etc/passwd", false},
        {"a\\b.png", false},
        {"logo..png", false}, // any "..", not only a whole segment
        {withChar("logo", u'\0', ".png"), false},
        {withChar("logo", u'\n', ".png"), false},
        {withChar("logo", u'\r', ".png"), false},
        {withChar("logo", u'\t', ".png"), false},
        {withChar("logo", u'\x1B', ".png"), false},
        {withChar("logo", u'\x7F', ".png"), false},
    };
    for (const auto &[name, plain] : cases)
        EXPECT_EQ(isPlainFileName(name), plain) << escapedForDebug(name).toStdString();
}

TEST(OutsideText, ControlCharactersAreEscapedForTheDebugOutput) {
    const std::pair<QString, const char *> cases[] = {
        {"plain text, ünïcode", "plain text, ünïcode"},
        {"a\\nb", "a\\nb"}, // a backslash and an n stay as they are
        {"one\ntwo", "one\\ntwo"},
        {"one\r\nx-forged: line", "one\\r\\nx-forged: line"},
        {"tab\there", "tab\\there"},
        {withChar("nul", u'\0', "end"), "nul\\x00end"},
        {withChar("esc", u'\x1B', "[31m"), "esc\\x1B[31m"},
        {withChar("del", u'\x7F', ""), "del\\x7F"},
        {withChar("next line", u'\x85', ""), "next line\\x85"},
        {withChar("line", u'\u2028', "separator"), "line\\u2028separator"},
        {withChar("paragraph", u'\u2029', ""), "paragraph\\u2029"},
    };
    for (const auto &[text, shown] : cases) EXPECT_EQ(escapedForDebug(text), QString::fromUtf8(shown)) << shown;
}

TEST(OutsideText, ControlCharactersAreTheC0RangeAndDelete) {
    EXPECT_FALSE(holdsControlCharacter("9f1c2b7e-0d4a-4c1e ünï"));
    EXPECT_FALSE(holdsControlCharacter(""));
    for (const char16_t c : {u'\0', u'\t', u'\n', u'\r', u'\x1F', u'\x7F'})
        EXPECT_TRUE(holdsControlCharacter(withChar("a", c, "b"))) << int(c);
}

} // namespace
} // namespace tillora
