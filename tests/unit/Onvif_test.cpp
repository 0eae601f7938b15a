// The ONVIF messages: what we send (fixed templates, escaped values, the UsernameToken
// digest) and how what devices send is read (the fuzz corpus doubles as the fixtures).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <sstream>

#include "onvif/OnvifXml.h"
#include "onvif/Soap.h"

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

}  // namespace
}  // namespace orv::onvif
