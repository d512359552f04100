/*
 * Builds random but reproducible SpreadsheetML worksheet text from a 32-bit seed. A single mt19937
 * drives every choice, so the same seed always yields the same bytes. pick and chance sit on top
 * of that engine. The sheet is written in document order: an optional declaration and comment, the
 * worksheet root, rows of cells of varied types, an optional faulty cell, then the closing tags
 * and an occasional DOCTYPE.
 */
#pragma once

// Worksheet parts made from a seed, for holding the sheet scanner to the parser (the differential
// test, the fuzz target's seeds). Header-only on Qt Core, so the fuzz build can take it.

#include <cstdint>
#include <random>

#include <QByteArray>

namespace tillora::test {

// The shared strings and cell styles a generated sheet refers to: three strings, four styles of
// which 1 and 3 show dates.
inline constexpr int kGeneratedSharedStrings = 3;
// Generated s attributes range from 0 to kGeneratedStyles, one past the last style, and
// shared-string values can go past the last index, so readers also see indexes that are out of
// range.
inline constexpr int kGeneratedStyles = 4;

// A worksheet part: rows and cells with and without references and out of order, every cell type,
// references, CDATA, comments, instructions, rich text with phonetic runs, prefixes, and about one
// sheet in eight with a fault a parser must refuse (or that the scanner leaves to it).
inline QByteArray generatedSheet(uint32_t seed) {
    // Each call of rng() advances the one engine, so adding or reordering any call changes every
    // sheet made after it for the same seed.
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const auto chance = [&](int percent) { return pick(100) < percent; };
    // A 12 percent chance, about one sheet in eight, marks the sheet as faulty. Faulty sheets get
    // a bad declaration at times and a fault string before the last row closes.
    const bool faulty = chance(12);
    const bool prefixed = chance(15);
    // When prefixed, every element name gets "x:" and the root binds the main namespace to x
    // rather than as the default.
    const QByteArray p = prefixed ? "x:" : "";

    static const char *const texts[] = {
        "plain", "a &amp; b", "&#65;&#x42;&#x20AC;", "x\r\ny\rz", "  spaced  ", "Ünï ☕ 😀", "_x000D__x0041_", "_x005F_x0041_",
        "1.5", "45352", "-0", "1e21", "", "&lt;tag&gt; &quot;q&quot; &apos;a&apos;", "<![CDATA[<b>&amp;</b>]]>",
        "1<!-- c -->2", "4<?pi x?>2", "0.1", "6291041500213", "TRUE", "#DIV/0!", "2024-03-01T00:00:00Z", "\t tab", "\xEF\xBB\xBF" "1.5",
    };
    static const char *const faults[] = {
        "<c><v>1</v></row>", "&nbsp;", "fish & chips", "\x01", "\xFF", "a]]>b", "<c r=A1/>", "<c r=\"A1\" r=\"B1\"/>",
        "<y:c/>", "<!-- a -- b -->", "<?xml version=\"1.0\"?>", "<c r=\"A1\"t=\"s\"/>", "&#0;", "<c><v>&#xD800;</v></c>",
    };
    const auto text = [&]() -> QByteArray { return texts[pick(int(std::size(texts)))]; };
    // Turns a zero-based column into letters. Example: 0 gives "A", 26 gives "AA", and 16383 gives
    // "XFD". In five percent of cases the letters are lower-cased.
    const auto column = [&](int c) {
        QByteArray letters;
        for (int n = c + 1; n > 0; n = (n - 1) / 26) letters.prepend(char('A' + (n - 1) % 26));
        return chance(5) ? letters.toLower() : letters;
    };

    QByteArray xml;
    if (chance(5)) xml += "\xEF\xBB\xBF";
    static const char *const declarations[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", "<?xml version='1.0'?>",
        "<?xml version=\"1.0\" standalone='no' ?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    };
    if (chance(80)) xml += declarations[pick(int(std::size(declarations)))];
    else if (faulty && chance(30)) xml += chance(50) ? "<?xml version=\"1.0\" standlone=\"yes\"?>" : "<?xml encoding=\"UTF-8\" version=\"1.0\"?>";
    if (chance(10)) xml += "<!-- made by a generator -->";
    xml += "<" + p + "worksheet " + (prefixed ? "xmlns:x" : "xmlns") +
           "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"urn:r\">";
    if (chance(20)) xml += "<" + p + "dimension ref=\"A1:C3\"/>";
    xml += "<" + p + "sheetData>";
    const int rows = pick(10);
    int row = 0;
    for (int ri = 0; ri < rows; ++ri) {
        // One row in ten jumps to a random number from 1 to 30, which can repeat or go backwards.
        // Otherwise the number rises by 1, plus a gap of 0 to 4 in a fifth of cases.
        row = chance(10) ? pick(30) + 1 : row + 1 + (chance(20) ? pick(5) : 0);
        xml += "<" + p + "row";
        if (chance(80)) xml += " r=\"" + QByteArray::number(row) + "\"";
        else if (chance(10)) xml += " r=\"abc\"";
        if (chance(20)) xml += " spans=\"1:5\" " + QByteArray(chance(50) ? "ht=\"15\"" : "r:x='1'");
        const int cells = pick(7);
        // Half of the rows without cells are written self-closing; the rest are written as empty
        // open and close tags.
        if (cells == 0 && chance(50)) {
            xml += "/>";
            continue;
        }
        xml += ">";
        int col = -1;
        for (int ci = 0; ci < cells; ++ci) {
            // col starts at -1, so the first cell is column 0 unless it jumps. A jump can go
            // backwards, which gives cells out of order.
            col = chance(10) ? pick(40) : col + 1 + (chance(20) ? pick(3) : 0);
            if (chance(2)) col = 16383 + pick(2); // the last column, or one past it
            xml += "<" + p + "c";
            if (chance(80)) xml += " r=\"" + column(col) + QByteArray::number(row) + "\"";
            static const char *const types[] = {"", "", "s", "inlineStr", "str", "b", "e", "n", "d"};
            const QByteArray type = types[pick(int(std::size(types)))];
            if (!type.isEmpty()) xml += " t=\"" + type + "\"";
            if (chance(30)) xml += " s=\"" + QByteArray::number(pick(kGeneratedStyles + 1)) + "\"";
            if (chance(5)) {
                xml += "/>";
                continue;
            }
            xml += ">";
            if (chance(15)) xml += "<" + p + "f>SUM(A1:A2)</" + p + "f>";
            // Fifteen percent of inlineStr cells get no is element and fall through to the v
            // branch, so inline-string cells holding a plain value also occur.
            if (type == "inlineStr" && chance(85)) {
                xml += "<" + p + "is>";
                for (int run = pick(3) + 1; run > 0; --run) {
                    if (chance(50)) xml += "<" + p + "t xml:space=\"preserve\">" + text() + "</" + p + "t>";
                    else xml += "<" + p + "r><" + p + "rPr><" + p + "b/></" + p + "rPr><" + p + "t>" + text() + "</" + p + "t></" + p + "r>";
                }
                if (chance(20)) xml += "<" + p + "rPh sb=\"0\" eb=\"1\"><" + p + "t>ふり</" + p + "t></" + p + "rPh>";
                xml += "</" + p + "is>";
            } else if (chance(90)) {
                QByteArray value;
                // Shared-string indexes range over 0 to 2, or over 0 to 4 in five percent of
                // cases, reaching past the three strings.
                if (type == "s") value = QByteArray::number(pick(kGeneratedSharedStrings + (chance(5) ? 2 : 0)));
                else if (type == "b") value = chance(50) ? "1" : "0";
                else value = text();
                if (chance(5)) value.clear();
                xml += value.isEmpty() && chance(50) ? "<" + p + "v/>" : "<" + p + "v>" + value + "</" + p + "v>";
            }
            if (chance(5)) xml += "<" + p + "extLst><" + p + "ext uri=\"u\"><q xmlns=\"urn:q\">" + text() + "</q></" + p + "ext></" + p + "extLst>";
            xml += "</" + p + "c>";
        }
        xml += "</" + p + "row>";
    }
    if (faulty) {
        const QByteArray fault = faults[pick(int(std::size(faults)))];
        // The fault goes in as an inline-string cell just before the last row's closing tag. When
        // there is none (no rows, or only self-closing ones), it is appended raw inside sheetData.
        const qsizetype at = xml.lastIndexOf("</" + p + "row>");
        if (at > 0) xml.insert(at, "<" + p + "c t=\"inlineStr\"><" + p + "is><" + p + "t>" + fault + "</" + p + "t></" + p + "is></" + p + "c>");
        else xml += fault;
    }
    xml += "</" + p + "sheetData>";
    if (chance(10)) xml += "<" + p + "pageMargins left=\"0.7\"/>";
    xml += "</" + p + "worksheet>";
    if (chance(3)) {
        // The DOCTYPE goes right before the root element, after any declaration or leading
        // comment.
        const qsizetype root = xml.indexOf("<" + p + "worksheet");
        xml.insert(root, "<!DOCTYPE worksheet [<!ENTITY e \"x\">]>");
    }
    return xml;
}

} // namespace tillora::test
