#pragma once
// Camera text made safe for where it is written. Everything a camera reports (names,
// models, answers) is outside input: it may hold control characters, terminal escape
// sequences and bytes that are not UTF-8.

#include <string>
#include <string_view>

namespace orv {

// For a terminal: every control character (C0, DEL, C1) and every byte that is not part of
// a well-formed UTF-8 character is written as \xHH (so ESC shows as \x1b), and a backslash
// as \\ so that the escapes cannot be forged. With `keep_line_breaks`, LF, CR and TAB stay
// (a multi-line answer keeps its lines). The bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) are escaped the same way, byte by byte (U+202E as
// \xe2\x80\xae): they would turn the rest of the line around, the columns after them included.
std::string EscapeForTerminal(std::string_view text, bool keep_line_breaks = false);

// Well-formed UTF-8: every byte that does not belong to a well-formed character (overlong
// forms, surrogates and code points above U+10FFFF included) becomes U+FFFD.
std::string ToValidUtf8(std::string_view text);

// A JSON string's content (without the quotes): valid UTF-8, quote and backslash escaped,
// every control character as \n, \r, \t or \u00XX.
std::string JsonStringContent(std::string_view text);

// One cell of a tab-separated line: every control character (TAB, CR and LF among them)
// becomes a space, so a row is always one line of as many cells as it was given.
// With `guard_formula`, a cell that a spreadsheet would take for a formula (beginning with
// =, + , - or @; a lone "-" is plain text already) gets a leading apostrophe, so that the
// spreadsheet shows it as text.
std::string TsvCell(std::string_view text, bool guard_formula);

}  // namespace orv
