// The ONVIF messages: what we send (fixed templates, escaped values, the UsernameToken
// digest) and how what devices send is read (the fuzz corpus doubles as the fixtures).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <sstream>

#include "protocols/onvif/OnvifXml.h"
#include "protocols/onvif/Soap.h"

namespace orv::onvif {
namespace {

std::string Corpus(const std::string& name) {
  std::ifstream in(std::string(ORVANDEL_SOURCE_DIR) + "/tests/fuzz/corpus/onvif/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OnvifSoap, PasswordDigestIsBase64OfSha1OfNonceCreatedPassword) {
  EXPECT_EQ(PasswordDigest("0123456789abcdef", "2026-12-16T12:00:00Z", "pass"), "pnMbHsAsdskEF/uO13xx439OGoM=");
  const UsernameToken t = MakeUsernameToken("admin", "pass");
  EXPECT_EQ(t.nonce.size(), 16u);
  EXPECT_EQ(t.created.size(), 20u);
  EXPECT_EQ(t.digest, PasswordDigest(t.nonce, t.created, "pass"));
  EXPECT_NE(MakeUsernameToken("admin", "pass").nonce, t.nonce);  // fresh per request
}

TEST(OnvifSoap, ValuesAreEscapedAndThePasswordNeverSent) {
  const UsernameToken t = MakeUsernameToken("a<d>m&n\"", "top-secret", "0123456789abcdef", "2026-12-16T12:00:00Z");
  const std::string request = BuildGetDeviceInformation(&t);
  EXPECT_NE(request.find("<wsse:Username>a&lt;d&gt;m&amp;n&quot;</wsse:Username>"), std::string::npos) << request;
  EXPECT_EQ(request.find("top-secret"), std::string::npos);
  const std::string set = BuildSetNetworkInterfaces(&t, "eth0\"/><x>", false, "10.0.0.5</tt:Address>", 40);
  EXPECT_NE(set.find("eth0&quot;/&gt;&lt;x&gt;"), std::string::npos) << set;
  EXPECT_NE(set.find("<tt:PrefixLength>32</tt:PrefixLength>"), std::string::npos);
  // Every message we build is well-formed XML: a SOAP 1.2 envelope.
  for (const std::string& message : {request, set, BuildProbe(NewMessageId()), BuildSystemReboot(nullptr),
                                     BuildSetNetworkDefaultGateway(&t, "1.2.3.4&"), BuildStartFirmwareUpgrade(&t),
                                     BuildSetSystemFactoryDefaultHard(&t), BuildGetNetworkInterfaces(&t)}) {
    xmlDoc* doc = xmlReadMemory(message.data(), static_cast<int>(message.size()), "m.xml", nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr) << message;
    const xmlNode* root = xmlDocGetRootElement(doc);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "Envelope");
    EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), kNsSoap12);
    xmlFreeDoc(doc);
  }
  EXPECT_EQ(NewMessageId().size(), 41u);
  EXPECT_NE(NewMessageId(), NewMessageId());
}

TEST(OnvifXml, ProbeMatchOfACamera) {
  const auto matches = ParseProbeMatches(Corpus("probematch-camera.xml"), "uuid:fuzz");
  ASSERT_TRUE(matches.has_value());
  ASSERT_EQ(matches->size(), 1u);
  const ProbeMatch& m = matches->front();
  EXPECT_EQ(m.endpoint, "urn:uuid:00000000-0000-4000-8000-001a09000be0");
  EXPECT_EQ(m.name, "Gate Cam");
  EXPECT_EQ(m.hardware, "OV-2100");
  EXPECT_EQ(m.location, "lab");
  ASSERT_EQ(m.xaddrs.size(), 2u);
  EXPECT_EQ(m.xaddrs[0], "http://10.61.9.11:8080/onvif/device_service");
  // An answer to another probe is not ours.
  EXPECT_FALSE(ParseProbeMatches(Corpus("probematch-camera.xml"), "uuid:other").has_value());
}

TEST(OnvifXml, ComputerIsNoCameraAndDtdsAreRefused) {
  const auto computer = ParseProbeMatches(Corpus("probematch-computer.xml"), "uuid:fuzz");
  ASSERT_TRUE(computer.has_value());
  EXPECT_TRUE(computer->empty());
  for (const char* name : {"entity-expansion.xml", "external-entity.xml"}) {
    DeviceInformation info;
    EXPECT_EQ(ParseDeviceInformation(Corpus(name), info, nullptr), SoapResult::kMalformed) << name;
    EXPECT_TRUE(info.model.empty());
  }
  EXPECT_FALSE(ParseProbeMatches(std::string(kMaxProbeMatchBytes + 1, ' '), "uuid:fuzz").has_value());
}

TEST(OnvifXml, DeviceServiceAnswersAndFaults) {
  DeviceInformation info;
  ASSERT_EQ(ParseDeviceInformation(Corpus("device-information.xml"), info, nullptr), SoapResult::kOk);
  EXPECT_EQ(info.model, "OV & 2100");
  EXPECT_EQ(info.serial_number, "SN1");
  EXPECT_EQ(info.firmware_version, "3.2.1");
  NetworkInterface nic;
  ASSERT_EQ(ParseNetworkInterfaces(Corpus("network-interfaces.xml"), nic, nullptr), SoapResult::kOk);
  EXPECT_EQ(nic.token, "eth0");
  EXPECT_EQ(nic.mac, "00:1A:09:00:01:E0");
  EXPECT_FALSE(nic.dhcp);
  EXPECT_EQ(nic.address, "10.61.9.11");
  EXPECT_EQ(nic.prefix, 24);
  SoapFault fault;
  EXPECT_EQ(ParseDeviceInformation(Corpus("fault.xml"), info, &fault), SoapResult::kFault);
  EXPECT_EQ(fault.code, "env:Sender");
  EXPECT_EQ(fault.subcode, "ter:NotAuthorized");
  EXPECT_EQ(fault.reason, "Sender not Authorized");
  EXPECT_EQ(ParseNetworkInterfaces("not xml", nic, &fault), SoapResult::kMalformed);
}

// A camera's clock is read from its UTC time only (its local time would need its zone), as
// seconds since the epoch, with the calendar done right (a leap day, the day's last second).
TEST(OnvifXml, SystemDateAndTimeIsTheCamerasUtcClock) {
  const std::string answer = Corpus("system-date-and-time.xml");
  int64_t utc = 0;
  ASSERT_EQ(ParseSystemDateAndTime(answer, utc, nullptr), SoapResult::kOk);
  EXPECT_EQ(utc, 1709251198);  // 2024-02-29T23:59:58Z
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = answer;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    SoapResult result;
    int64_t utc;
  } cases[] = {
      {replaced("<tt:Year>2024</tt:Year><tt:Month>2</tt:Month><tt:Day>29</tt:Day>",
                "<tt:Year>1970</tt:Year><tt:Month>1</tt:Month><tt:Day>1</tt:Day>"),
       SoapResult::kOk, 86398},
      {replaced("<tt:Month>2</tt:Month>", "<tt:Month>13</tt:Month>"), SoapResult::kMalformed, 0},
      {replaced("<tt:Day>29</tt:Day>", "<tt:Day>30</tt:Day>"), SoapResult::kMalformed, 0},  // no 30 February
      {replaced("<tt:Hour>23</tt:Hour>", "<tt:Hour>-1</tt:Hour>"), SoapResult::kMalformed, 0},
      {replaced("<tt:Second>58</tt:Second>", "<tt:Second></tt:Second>"), SoapResult::kMalformed, 0},
      // A date without its time; only a local time: not taken.
      {replaced("<tt:Time><tt:Hour>23</tt:Hour><tt:Minute>59</tt:Minute><tt:Second>58</tt:Second></tt:Time>", ""),
       SoapResult::kMalformed, 0},
      {answer.substr(0, answer.find("<tt:UTCDateTime>")) +
           answer.substr(answer.find("</tt:UTCDateTime>") + std::string("</tt:UTCDateTime>").size()),
       SoapResult::kMalformed, 0},
      {Corpus("fault.xml"), SoapResult::kFault, 0},
      {"not xml", SoapResult::kMalformed, 0},
  };
  for (const Case& c : cases) {
    int64_t read = 0;
    EXPECT_EQ(ParseSystemDateAndTime(c.text, read, nullptr), c.result) << c.text;
    if (c.result == SoapResult::kOk) {
      EXPECT_EQ(read, c.utc) << c.text;
    }
  }
  // Tokens are stamped in the camera's time: two hours ahead reads two hours ahead.
  const std::string now = CreatedAt(0), ahead = CreatedAt(7200);
  ASSERT_EQ(now.size(), 20u);
  EXPECT_NE(now, ahead);
  EXPECT_EQ(now.back(), 'Z');
  EXPECT_NE(BuildGetSystemDateAndTime().find("<tds:GetSystemDateAndTime/>"), std::string::npos);
  EXPECT_EQ(BuildGetSystemDateAndTime().find("Security"), std::string::npos);
}

// What reaches libxml2 is bounded in attributes: its duplicate check is pairwise, so an
// answer of thousands of distinct attributes on one element is refused before any parse.
TEST(OnvifXml, AttributeFloodsAreRefusedBeforeParsing) {
  DeviceInformation info;
  EXPECT_EQ(ParseDeviceInformation(Corpus("attribute-flood.xml"), info, nullptr), SoapResult::kMalformed);
  EXPECT_TRUE(info.model.empty());
  auto tag = [](size_t attributes) {
    std::string t = "<e";
    for (size_t k = 0; k < attributes; ++k) t += " a" + std::to_string(k) + "=\"1\"";
    return t + "/>";
  };
  struct Case {
    std::string xml;
    bool within;
  };
  const Case cases[] = {
      {tag(kMaxAttributesPerElement), true},
      {tag(kMaxAttributesPerElement + 1), false},
      {"<r>" + std::string(kMaxAttributes / 100, ' ') +
           [&] {
             std::string many;
             for (size_t k = 0; k <= kMaxAttributes / 100; ++k) many += tag(100);
             return many;
           }() +
           "</r>",
       false},
      // '=' and '>' inside quoted values, comments, CDATA, processing instructions and
      // text are no attributes.
      {"<e a=\"x=y>z=\" b='=='><!-- c=d e=f --><![CDATA[g=h]]><?pi i=j?>k=l</e>", true},
      {"<e a=\"" + std::string(kMaxAttributesPerElement + 1, '=') + "\"/>", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WithinAttributeBudget(c.xml), c.within) << c.xml.substr(0, 80);
  // A real Envelope declaring a few dozen namespaces is read as before.
  std::string declarations;
  for (int k = 0; k < 40; ++k) declarations += " xmlns:n" + std::to_string(k) + "=\"urn:n" + std::to_string(k) + "\"";
  std::string answer = Corpus("device-information.xml");
  answer.insert(answer.find("<env:Envelope") + 13, declarations);
  ASSERT_EQ(ParseDeviceInformation(answer, info, nullptr), SoapResult::kOk);
  EXPECT_EQ(info.model, "OV & 2100");
}

TEST(OnvifXml, ProbeMatchEntriesPastTheCapAreDroppedAndCounted) {
  size_t dropped = 0;
  const auto matches = ParseProbeMatches(Corpus("probematch-flood.xml"), "uuid:fuzz", &dropped);
  ASSERT_TRUE(matches.has_value());
  EXPECT_EQ(matches->size(), kMaxProbeMatchesPerMessage);
  EXPECT_EQ(dropped, 40 - kMaxProbeMatchesPerMessage);
}

// A device address is read once, into exactly what is connected to: a strict dotted IPv4
// host, a port, and the target of the request line. Nothing else is ever contacted.
TEST(OnvifXml, DeviceAddressIsReadOnce) {
  struct Case {
    const char* url;
    const char* host;  // null: refused
    int port;
    const char* target;
  };
  const Case cases[] = {
      {"http://10.0.0.5/onvif/device_service", "10.0.0.5", 80, "/onvif/device_service"},
      {"http://10.0.0.5:8080/onvif/device_service?x=1#top", "10.0.0.5", 8080, "/onvif/device_service?x=1"},
      {"http://192.168.88.166#@127.0.0.1/onvif/device_service", "192.168.88.166", 80, "/"},
      {"http://192.168.88.166?@127.0.0.1/", "192.168.88.166", 80, "/?@127.0.0.1/"},
      {"http://10.0.0.5", "10.0.0.5", 80, "/"},
      {"http://192.168.88.166:80@127.0.0.1/", nullptr, 0, nullptr},
      {"http://admin@10.0.0.5/", nullptr, 0, nullptr},
      {"http://localhost/onvif", nullptr, 0, nullptr},
      {"http://10.1/", nullptr, 0, nullptr},
      {"http://010.0.0.1/", nullptr, 0, nullptr},
      {"http://0x0a.0.0.1/", nullptr, 0, nullptr},
      {"http://10.0.0.5:0/", nullptr, 0, nullptr},
      {"http://10.0.0.5:65536/", nullptr, 0, nullptr},
      {"http://10.0.0.5:/", nullptr, 0, nullptr},
      {"http://10.0.0.5/a b", nullptr, 0, nullptr},
      {"http://10.0.0.5/a\r\nX: y", nullptr, 0, nullptr},
      {"https://10.0.0.5/", "10.0.0.5", 443, "/"},
      {"https://10.0.0.5:8443/onvif/device_service", "10.0.0.5", 8443, "/onvif/device_service"},
      {"https://admin@10.0.0.5/", nullptr, 0, nullptr},
      {"ftp://10.0.0.5/", nullptr, 0, nullptr},
      {"http://[fe80::1]/", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    const auto address = ParseDeviceAddress(c.url);
    std::string host;
    int port = 0;
    EXPECT_EQ(SplitDeviceUrl(c.url, host, port), c.host != nullptr) << c.url;
    if (!c.host) {
      EXPECT_FALSE(address.has_value()) << c.url;
      continue;
    }
    ASSERT_TRUE(address.has_value()) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(address->target, c.target) << c.url;
    EXPECT_EQ(address->tls, std::string_view(c.url).substr(0, 6) == "https:") << c.url;
  }
  // A device service that moves keeps its scheme.
  EXPECT_EQ(DeviceUrlAt("https://10.0.0.5:8443/onvif", "10.0.0.9"), "https://10.0.0.9:8443/onvif");
}

}  // namespace
}  // namespace orv::onvif
