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
