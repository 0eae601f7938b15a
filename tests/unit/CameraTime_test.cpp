// The camera's clock: the offset's wording, the NTP server names taken, and the PSIA and
// ONVIF documents built and read, hostile answers included.
#include "protocols/CameraTime.h"

#include <gtest/gtest.h>

#include <string>

#include "export/CameraColumns.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/onvif/Soap.h"
#include "protocols/psia/Psia.h"

namespace orv {
namespace {

TEST(ClockText, WordsTheOffset) {
  const struct {
    bool known;
    int64_t offset;
    const char* text;
  } kCases[] = {
      {false, 500, ""},
      {true, 0, "in sync"},
      {true, 2, "in sync"},
      {true, -2, "in sync"},
      {true, 3, "+3 s"},
      {true, -59, "-59 s"},
      {true, 192, "+3 min 12 s"},
      {true, 65, "+1 min 05 s"},
      {true, -3900, "-1 h 05 min"},
      {true, 7200, "+2 h 00 min"},
      {true, 90061, "+1 d 01 h"},
      {true, INT64_MIN, "-106751991167300 d 15 h"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormatClockOffset(c.known, c.offset), c.text) << c.offset;
}

TEST(NtpServers, TakesAddressesAndHostNamesOnly) {
  const struct {
    std::string text;
    bool ok;
    std::vector<std::string> servers;
  } kCases[] = {
      {"pool.ntp.org", true, {"pool.ntp.org"}},
      {" 10.0.0.1 , time-a.example.com. ", true, {"10.0.0.1", "time-a.example.com."}},
      {"a,b,c,d", true, {"a", "b", "c", "d"}},
      {"a,b,c,d,e", false, {}},
      {"", false, {}},
      {"a,,b", false, {}},
      {"192.168.0.300", false, {}},
      {"010.0.0.1", false, {}},
      {"time_server", false, {}},
      {"evil<x>&", false, {}},
      {"-lead.example", false, {}},
      {"trail-.example", false, {}},
      {"a..b", false, {}},
      {"x\n", false, {}},
      {std::string(254, 'a'), false, {}},
      {std::string(63, 'a') + "." + std::string(63, 'b'), true, {std::string(63, 'a') + "." + std::string(63, 'b')}},
      {std::string(64, 'a'), false, {}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> servers{"kept"};
    std::string error;
    EXPECT_EQ(ParseNtpServers(c.text, servers, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(servers, c.servers) << c.text;
    } else {
      EXPECT_EQ(servers, std::vector<std::string>{"kept"}) << c.text;  // nothing taken
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(PsiaTime, ReadsTheClockInItsZone) {
  const struct {
    const char* body;
    bool document;
    const char* mode;
    std::optional<int64_t> utc;
  } kCases[] = {
      // 2027-01-03T17:54:30Z is 1798998870 s after the epoch.
      {"<Time><timeMode>manual</timeMode><localTime>2027-01-03T17:54:30Z</localTime></Time>", true, "manual",
       1798998870},
      {"<Time version=\"1.0\"><timeMode>NTP</timeMode><localTime>2027-01-04T02:54:30</localTime>"
       "<timeZone>KST-9</timeZone></Time>",
       true, "NTP", 1798998870},
      {"<Time><localTime>2027-01-03T12:54:30</localTime><timeZone>EST5EDT,M3.2.0,M11.1.0</timeZone></Time>", true, "",
       1798998870},
      {"<Time><localTime>2027-01-03T19:54:30.250+02:00</localTime></Time>", true, "", 1798998870},
      // No zone at all: the time cannot be placed.
      {"<Time><timeMode>manual</timeMode><localTime>2027-01-03T17:54:30</localTime></Time>", true, "manual",
       std::nullopt},
      {"<Time><timeMode>manual</timeMode></Time>", true, "manual", std::nullopt},             // missing
      {"<Time><localTime>99999-01-03T17:54:30Z</localTime></Time>", true, "", std::nullopt},  // huge year
      {"<Time><localTime>2027-02-30T17:54:30Z</localTime></Time>", true, "", std::nullopt},   // no such day
      {"<Time><localTime>2027-01-03T17:54:30+99:00</localTime></Time>", true, "", std::nullopt},
      {"<Time><localTime>1969-12-31T23:59:59Z</localTime></Time>", true, "", std::nullopt},  // negative
      {"not xml at all", false, "", std::nullopt},
      {"<Timer><localTime>2027-01-03T17:54:30Z</localTime></Timer>", false, "", std::nullopt},
  };
  for (const auto& c : kCases) {
    const std::optional<PsiaTime> time = ParsePsiaTime(c.body);
    ASSERT_EQ(time.has_value(), c.document) << c.body;
    if (!time) continue;
    EXPECT_EQ(time->mode, c.mode) << c.body;
    EXPECT_EQ(time->utc_s, c.utc) << c.body;
  }
  EXPECT_EQ(ParsePsiaTime(std::string(20000, ' ') + "<Time/>"), std::nullopt);  // past the cap
}

TEST(PsiaTime, BuildsDocumentsThatReadBack) {
  const std::string manual = BuildPsiaTime("manual", 1798998870);
  EXPECT_NE(manual.find("<localTime>2027-01-03T17:54:30Z</localTime>"), std::string::npos) << manual;
  const std::optional<PsiaTime> back = ParsePsiaTime(manual);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mode, "manual");
  EXPECT_EQ(back->utc_s, 1798998870);
  EXPECT_EQ(BuildPsiaTime("NTP", std::nullopt).find("localTime"), std::string::npos);
  // Escaped even though the names were checked: no text becomes markup.
  const std::string list = BuildPsiaNtpServers({"10.0.0.1", "pool.ntp.org", "a<b>&c"});
  EXPECT_NE(list.find("<addressingFormatType>ipaddress</addressingFormatType>\n<ipAddress>10.0.0.1</ipAddress>"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("<hostName>pool.ntp.org</hostName>"), std::string::npos) << list;
  EXPECT_NE(list.find("a&lt;b&gt;&amp;c"), std::string::npos) << list;
  EXPECT_EQ(ParsePsiaNtpServers(BuildPsiaNtpServers({"10.0.0.1", "pool.ntp.org"})),
            (std::vector<std::string>{"10.0.0.1", "pool.ntp.org"}));
  std::string flood;
  for (int i = 0; i < 100; ++i) flood += "<NTPServer><ipAddress>10.0.0.1</ipAddress></NTPServer>";
  EXPECT_EQ(ParsePsiaNtpServers(flood).size(), kMaxNtpServers * 2);                          // bounded
  EXPECT_TRUE(ParsePsiaNtpServers("<NTPServerList><NTPServer><ipAddress>1.2.3.4").empty());  // cut short
}

TEST(OnvifTime, SettingsAndNtpReadBack) {
  const std::string head =
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tds=\"http://www.onvif.org/ver10/device/"
      "wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>";
  const std::string tail = "</s:Body></s:Envelope>";
  onvif::DateTimeSettings settings;
  EXPECT_EQ(onvif::ParseDateTimeSettings(
                head +
                    "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>NTP</tt:DateTimeType>"
                    "<tt:DaylightSavings>true</tt:DaylightSavings><tt:UTCDateTime><tt:Time><tt:Hour>17</tt:Hour>"
                    "<tt:Minute>54</tt:Minute><tt:Second>30</tt:Second></tt:Time><tt:Date><tt:Year>2027</tt:Year>"
                    "<tt:Month>1</tt:Month><tt:Day>3</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
                    "</tds:GetSystemDateAndTimeResponse>" +
                    tail,
                settings, nullptr),
            onvif::SoapResult::kOk);
  EXPECT_EQ(settings.type, "NTP");
  EXPECT_TRUE(settings.daylight_savings);
  EXPECT_EQ(settings.utc_s, 1798998870);
  // A huge year: the settings are read, the time is none.
  EXPECT_EQ(onvif::ParseDateTimeSettings(
                head +
                    "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
                    "<tt:UTCDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0</tt:Second>"
                    "</tt:Time><tt:Date><tt:Year>99999</tt:Year><tt:Month>1</tt:Month><tt:Day>1</tt:Day></tt:Date>"
                    "</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>" +
                    tail,
                settings, nullptr),
            onvif::SoapResult::kOk);
  EXPECT_EQ(settings.type, "Manual");
  EXPECT_EQ(settings.utc_s, std::nullopt);
  EXPECT_EQ(onvif::ParseDateTimeSettings("not xml", settings, nullptr), onvif::SoapResult::kMalformed);

  std::vector<std::string> servers;
  bool from_dhcp = true;
  EXPECT_EQ(onvif::ParseNtp(head +
                                "<tds:GetNTPResponse><tds:NTPInformation><tt:FromDHCP>false</tt:FromDHCP>"
                                "<tt:NTPManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>10.0.0.1</tt:IPv4Address>"
                                "</tt:NTPManual><tt:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>pool.ntp.org"
                                "</tt:DNSname></tt:NTPManual></tds:NTPInformation></tds:GetNTPResponse>" +
                                tail,
                            servers, from_dhcp, nullptr),
            onvif::SoapResult::kOk);
  EXPECT_FALSE(from_dhcp);
  EXPECT_EQ(servers, (std::vector<std::string>{"10.0.0.1", "pool.ntp.org"}));
  EXPECT_EQ(onvif::ParseNtp(head + "<tds:GetNTPResponse/>" + tail, servers, from_dhcp, nullptr),
            onvif::SoapResult::kMalformed);

  const std::string set = onvif::BuildSetSystemDateAndTime(nullptr, false, true, 1798998870);
  for (const char* part : {"<tds:DateTimeType>Manual</tds:DateTimeType>", "<tds:DaylightSavings>true",
                           "<tt:Year>2027</tt:Year>", "<tt:Hour>17</tt:Hour>", "<tt:Second>30</tt:Second>"})
    EXPECT_NE(set.find(part), std::string::npos) << part << "\n" << set;
  EXPECT_EQ(onvif::BuildSetSystemDateAndTime(nullptr, true, false, 0).find("UTCDateTime"), std::string::npos);
  const std::string ntp = onvif::BuildSetNtp(nullptr, {"10.0.0.1", "pool.ntp.org", "a<b"});
  EXPECT_NE(ntp.find("<tt:Type>IPv4</tt:Type><tt:IPv4Address>10.0.0.1</tt:IPv4Address>"), std::string::npos) << ntp;
  EXPECT_NE(ntp.find("<tt:Type>DNS</tt:Type><tt:DNSname>pool.ntp.org</tt:DNSname>"), std::string::npos) << ntp;
  EXPECT_NE(ntp.find("a&lt;b"), std::string::npos) << ntp;
}

TEST(ClockOffset, RoundsFromTheMiddleOfTheExchange) {
  // The camera said 100 s while the PC went from 100.2 s to 100.4 s: its clock is at about
  // 100.5 s against 100.3 s.
  EXPECT_EQ(ClockOffset(100, 100200, 100400), 0);
  EXPECT_EQ(ClockOffset(7300, 100000, 100000), 7201);
  EXPECT_EQ(ClockOffset(10, 100000, 100400), -90);  // behind: -89.7 s
}

}  // namespace
}  // namespace orv
