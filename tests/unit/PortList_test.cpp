#include "discovery/PortList.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

struct PortListCase {
  const char* text;
  bool ok;
  std::vector<uint16_t> ports;
};

class PortListTest : public ::testing::TestWithParam<PortListCase> {};

TEST_P(PortListTest, Parses) {
  std::vector<uint16_t> ports{1234};
  EXPECT_EQ(ParsePortList(GetParam().text, ports), GetParam().ok) << GetParam().text;
  EXPECT_EQ(ports, GetParam().ok ? GetParam().ports : std::vector<uint16_t>{1234}) << GetParam().text;
  if (GetParam().ok) {
    std::vector<uint16_t> again;
    ASSERT_TRUE(ParsePortList(FormatPortList(ports), again));
    EXPECT_EQ(again, ports);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PortListTest,
                         ::testing::Values(PortListCase{"80", true, {80}}, PortListCase{"80, 8080", true, {80, 8080}},
                                           PortListCase{" 8080,80 ,\t443 ", true, {8080, 80, 443}},
                                           PortListCase{"80,80", true, {80}}, PortListCase{"1 65535", true, {1, 65535}},
                                           PortListCase{"", false, {}}, PortListCase{" , ", false, {}},
                                           PortListCase{"0", false, {}}, PortListCase{"65536", false, {}},
                                           PortListCase{"080080", false, {}}, PortListCase{"80a", false, {}},
                                           PortListCase{"-80", false, {}}, PortListCase{"80;8080", false, {}},
                                           PortListCase{"1,2,3,4,5,6,7,8", true, {1, 2, 3, 4, 5, 6, 7, 8}},
                                           PortListCase{"1,2,3,4,5,6,7,8,9", false, {}}));

TEST(PortList, Formats) { EXPECT_EQ(FormatPortList({80, 8080}), "80, 8080"); }

// The range scan's entries with HTTPS: "https" alone is 443, "https:PORT" any port.
TEST(PortList, HttpsEntries) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<RangePort> ports;
  };
  const Case cases[] = {
      {"https", true, {{443, true}}},
      {"80, https, HTTPS:8443", true, {{80, false}, {443, true}, {8443, true}}},
      {"https:443,443", true, {{443, true}}},  // a port once, as first given
      {"8080", true, {{8080, false}}},
      {"https:", false, {}},
      {"https:0", false, {}},
      {"https8443", false, {}},
      {"https:84a", false, {}},
      {"http:80", false, {}},
      {"https:+443", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<RangePort> ports{{1234, false}};
    EXPECT_EQ(ParseRangePorts(c.text, ports), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(ports, (std::vector<RangePort>{{1234, false}})) << c.text;
      continue;
    }
    EXPECT_EQ(ports, c.ports) << c.text;
    std::vector<RangePort> again;
    ASSERT_TRUE(ParseRangePorts(FormatRangePorts(ports), again)) << FormatRangePorts(ports);
    EXPECT_EQ(again, ports);
  }
  EXPECT_EQ(FormatRangePorts({{80, false}, {443, true}, {8443, true}}), "80, https, https:8443");
}

}  // namespace
}  // namespace orv
