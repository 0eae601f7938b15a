// The output helpers: what reaches a terminal, a JSON document and a tab-separated file.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "export/TextSafety.h"
#include "export/TsvWriter.h"

namespace {

bool IsValidUtf8(const std::string& s) { return orv::ToValidUtf8(s) == s; }

bool HasControl(const std::string& s, bool allow_line_breaks) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (allow_line_breaks && (c == '\n' || c == '\r' || c == '\t')) continue;
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9F)
      return true;  // a C1 control in UTF-8
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string terminal = orv::EscapeForTerminal(text);
  FUZZ_CHECK(IsValidUtf8(terminal) && !HasControl(terminal, false));
  const std::string lines = orv::EscapeForTerminal(text, true);
  FUZZ_CHECK(IsValidUtf8(lines) && !HasControl(lines, true));
  const std::string valid = orv::ToValidUtf8(text);
  FUZZ_CHECK(IsValidUtf8(valid));
  FUZZ_CHECK(orv::ToValidUtf8(valid) == valid);
  if (IsValidUtf8(text)) FUZZ_CHECK(valid == text);
  const std::string json = orv::JsonStringContent(text);
  FUZZ_CHECK(IsValidUtf8(json));
  for (const char c : json) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  // No unescaped quote: every quote is preceded by an odd run of backslashes.
  for (size_t i = 0; i < json.size(); ++i)
    if (json[i] == '"') {
      size_t run = 0;
      while (run < i && json[i - 1 - run] == '\\') ++run;
      FUZZ_CHECK(run % 2 == 1);
    }
  const std::string cell = orv::TsvCell(text, size % 2 == 0);
  FUZZ_CHECK(cell.find_first_of("\t\r\n") == std::string::npos);
  // A row of ten cells cut from the input stays one line of ten cells.
  std::vector<std::string> row(10);
  for (size_t i = 0; i < size; ++i) row[i % 10] += text[i];
  std::ostringstream out;
  orv::WriteTsv(out, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {row}, true);
  const std::string written = out.str();
  const size_t first = written.find("\r\n");
  const std::string line = written.substr(first + 2, written.find("\r\n", first + 2) - first - 2);
  FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
  FUZZ_CHECK(std::count(line.begin(), line.end(), '\t') == 9);
  FUZZ_CHECK(written.size() == first + 2 + line.size() + 4);
  return 0;
}
