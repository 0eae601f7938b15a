// Dotted addresses read strictly.

#include "base/Ipv4.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orv {
namespace {

TEST(Ipv4, ParseStrictDottedHost) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    bool ok;
    uint32_t host;
  };
  const Case cases[] = {
      {"192.168.0.10", true, 0xC0A8000Au},
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFFu},
      {"10.1.2", false, 0},      // three parts (inet_addr would take it)
      {"10.1.2.3.4", false, 0},  // five
      {"010.1.2.3", false, 0},   // a leading zero
      {"0x0A.1.2.3", false, 0},  // hexadecimal
      {"10.1.2.256", false, 0},  // above 255
      {" 10.1.2.3", false, 0},   // blanks around it
      {"10.1.2.3 ", false, 0},
      {"10.1.2.3/evil", false, 0},      // a path after it
      {"camera.example", false, 0},     // a host name
      {"10.1.2.3\0.evil"sv, false, 0},  // a zero byte inside
      {"", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t host = 7;
    EXPECT_EQ(ParseStrictDottedHost(c.text, host), c.ok) << std::string(c.text);
    EXPECT_EQ(host, c.ok ? c.host : 7u) << std::string(c.text);
  }
}

}  // namespace
}  // namespace orv
