// Texts compared without regard to case.

#include "base/AsciiText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orv {
namespace {

TEST(AsciiText, EqualsIgnoringCase) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Content-Length:", "content-length:", true},
      {"00:1A:2b:3C:4d:5E", "00:1a:2B:3c:4D:5e", true},
      {"", "", true},
      {"FAIL", "FAIL\r\n", false},
      {"chunked", "chunkes", false},
      // Only letters fold: '@' and '`' sit next to 'A' and 'a' but are not their cases.
      {"@", "`", false},
      {"[", "{", false},
      // Bytes above ASCII compare as they are, whatever the locale.
      {"\xC9T\xC9", "\xE9t\xE9", false},
      {"a\0b"sv, "A\0B"sv, true},
      {"a\0b"sv, "A\0C"sv, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  static_assert(EqualsIgnoringCase("Digest", "DIGEST"));
}

}  // namespace
}  // namespace orv
