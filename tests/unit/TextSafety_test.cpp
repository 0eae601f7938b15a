// Camera text on its way to a terminal, a JSON document and a tab-separated file.
#include "export/TextSafety.h"

#include <gtest/gtest.h>

#include <sstream>

#include "export/TsvWriter.h"

namespace orv {
namespace {

struct EscapeCase {
  std::string in;
  std::string terminal;        // EscapeForTerminal(in)
  std::string terminal_lines;  // EscapeForTerminal(in, true)
  std::string utf8;            // ToValidUtf8(in)
  std::string json;            // JsonStringContent(in)
};

TEST(TextSafety, Table) {
  const std::string fffd = "\xEF\xBF\xBD";
  const EscapeCase cases[] = {
      {"Gate", "Gate", "Gate", "Gate", "Gate"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J", "\x1b]0;owned\x07\x1b[2J",
       "\\u001b]0;owned\\u0007\\u001b[2J"},
      {"a\r\nb\tc", "a\\x0d\\x0ab\\x09c", "a\r\nb\tc", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"\xFF\xFEx", "\\xff\\xfex", "\\xff\\xfex", fffd + fffd + "x", fffd + fffd + "x"},
      // C1 CSI, as UTF-8 and as a lone byte; DEL.
      {"\xC2\x9B"
       "2J\x9B\x7F",
       "\\xc2\\x9b2J\\x9b\\x7f", "\\xc2\\x9b2J\\x9b\\x7f",
       "\xC2\x9B"
       "2J" +
           fffd + "\x7F",
       "\xC2\x9B"
       "2J" +
           fffd + "\\u007f"},
      // Overlong slash, surrogate, a character cut short at the end.
      {"\xC0\xAF\xED\xA0\x80\xE2\x82", "\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82", "\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82",
       fffd + fffd + fffd + fffd + fffd + fffd + fffd, fffd + fffd + fffd + fffd + fffd + fffd + fffd},
      {"\xEA\xB0\x80 caf\xC3\xA9 \xF0\x9F\x98\x80", "\xEA\xB0\x80 caf\xC3\xA9 \xF0\x9F\x98\x80",
       "\xEA\xB0\x80 caf\xC3\xA9 \xF0\x9F\x98\x80", "\xEA\xB0\x80 caf\xC3\xA9 \xF0\x9F\x98\x80",
       "\xEA\xB0\x80 caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"back\\x1b \"q\"", "back\\\\x1b \"q\"", "back\\\\x1b \"q\"", "back\\x1b \"q\"", "back\\\\x1b \\\"q\\\""},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b", std::string("a\0b", 3), "a\\u0000b"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapeForTerminal(c.in), c.terminal) << c.in;
    EXPECT_EQ(EscapeForTerminal(c.in, true), c.terminal_lines) << c.in;
    EXPECT_EQ(ToValidUtf8(c.in), c.utf8) << c.in;
    EXPECT_EQ(JsonStringContent(c.in), c.json) << c.in;
  }
}

// The bidirectional controls turn the rest of a terminal line around: each is escaped byte
// by byte, as the other controls are; the characters next to them, and other scripts, stay.
// JSON and TSV carry them as they are (they are text there, not a terminal).
TEST(TextSafety, BidiControlsAreEscapedForATerminal) {
  struct Case {
    const char* in;
    const char* terminal;
  };
  const Case cases[] = {
      {"\xD8\x9C", "\\xd8\\x9c"},           // U+061C arabic letter mark
      {"\xE2\x80\x8E", "\\xe2\\x80\\x8e"},  // U+200E left-to-right mark
      {"\xE2\x80\x8F", "\\xe2\\x80\\x8f"},  // U+200F right-to-left mark
      {"\xE2\x80\xAA", "\\xe2\\x80\\xaa"},  // U+202A left-to-right embedding
      {"\xE2\x80\xAB", "\\xe2\\x80\\xab"},  // U+202B
      {"\xE2\x80\xAC", "\\xe2\\x80\\xac"},  // U+202C pop directional formatting
      {"\xE2\x80\xAD", "\\xe2\\x80\\xad"},  // U+202D
      {"\xE2\x80\xAE", "\\xe2\\x80\\xae"},  // U+202E right-to-left override
      {"\xE2\x81\xA6", "\\xe2\\x81\\xa6"},  // U+2066 left-to-right isolate
      {"\xE2\x81\xA7", "\\xe2\\x81\\xa7"},  // U+2067
      {"\xE2\x81\xA8", "\\xe2\\x81\\xa8"},  // U+2068
      {"\xE2\x81\xA9", "\\xe2\\x81\\xa9"},  // U+2069 pop directional isolate
      {"gate\xE2\x80\xAEgpj.exe", "gate\\xe2\\x80\\xaegpj.exe"},
      {"\xD8\x9B \xE2\x80\x8D \xE2\x80\x90 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA \xD7\xA9",  // neighbours, Hebrew
       "\xD8\x9B \xE2\x80\x8D \xE2\x80\x90 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA \xD7\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeForTerminal(c.in), c.terminal) << c.in;
    EXPECT_EQ(EscapeForTerminal(c.in, true), c.terminal) << c.in;
    EXPECT_EQ(JsonStringContent(c.in), c.in);
    EXPECT_EQ(TsvCell(c.in, true), c.in);
  }
}

TEST(TextSafety, TsvCells) {
  struct Case {
    const char* in;
    bool guard;
    const char* out;
  };
  for (const Case& c : {Case{"a\tb\r\nc", false, "a b  c"}, Case{"=HYPERLINK(\"x\")", true, "'=HYPERLINK(\"x\")"},
                        Case{"=1+1", false, "=1+1"}, Case{"+1", true, "'+1"}, Case{"-2+3", true, "'-2+3"},
                        Case{"@SUM(A1)", true, "'@SUM(A1)"}, Case{"-", true, "-"}, Case{"10.0.0.5", true, "10.0.0.5"},
                        Case{"", true, ""}, Case{"x=1", true, "x=1"}})
    EXPECT_EQ(TsvCell(c.in, c.guard), c.out) << c.in;
}

// A row is one line of its cells whatever a camera put into them.
TEST(TextSafety, TsvRowStaysOneLineOfTenCells) {
  const std::vector<std::string> headers(10, "H");
  const std::vector<std::vector<std::string>> rows = {
      {"10.0.0.5", "a\tb\nc\rd", "m\x1b[2J", "static", "80", "02:00:00:00:00:01", "S\x85N", "", "", ""}};
  std::ostringstream out;
  WriteTsv(out, headers, rows);
  const std::string text = out.str();
  const size_t first = text.find("\r\n");
  const std::string row = text.substr(first + 2, text.find("\r\n", first + 2) - first - 2);
  EXPECT_EQ(row.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 9);
  EXPECT_EQ(row, "10.0.0.5\ta b c d\tm [2J\tstatic\t80\t02:00:00:00:00:01\tS\x85N\t\t\t");
}

}  // namespace
}  // namespace orv
