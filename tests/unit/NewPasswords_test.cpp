// A new password on its way to a camera: the generator, the rule of what may be one, the
// PSIA and ONVIF documents that carry it (escaped) and the readers of the users' lists
// cameras send (never trusted), and the netrc text that keeps generated ones.
#include "ops/NewPasswords.h"

#include <gtest/gtest.h>

#include <set>

#include "Netrc.h"
#include "PasswordFiles.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/onvif/Soap.h"
#include "protocols/psia/Psia.h"

namespace orv {
namespace {

TEST(NewPasswords, GeneratedOnesAreLongUnambiguousMixedAndDistinct) {
  std::vector<std::string> passwords;
  ASSERT_TRUE(GeneratePasswords(200, passwords));
  ASSERT_EQ(passwords.size(), 200u);
  EXPECT_EQ(std::set<std::string>(passwords.begin(), passwords.end()).size(), 200u);
  std::set<char> used;
  for (const std::string& p : passwords) {
    EXPECT_EQ(p.size(), kGeneratedPasswordLength);
    EXPECT_EQ(p.find_first_not_of(kPasswordAlphabet), std::string::npos) << p;
    EXPECT_NE(p.find_first_of("ABCDEFGHJKLMNPQRSTUVWXYZ"), std::string::npos) << p;
    EXPECT_NE(p.find_first_of("abcdefghijkmnpqrstuvwxyz"), std::string::npos) << p;
    EXPECT_NE(p.find_first_of("23456789"), std::string::npos) << p;
    used.insert(p.begin(), p.end());
  }
  EXPECT_EQ(used.size(), kPasswordAlphabet.size());  // 4000 draws reach every character
  for (const char c : std::string("0Oo1lI")) EXPECT_EQ(kPasswordAlphabet.find(c), std::string::npos) << c;
  std::string shortest;
  ASSERT_TRUE(GeneratePassword(shortest, 4));
  EXPECT_EQ(shortest.size(), 18u);  // never fewer than 18
}

TEST(NewPasswords, WhatMayBeANewPassword) {
  struct Case {
    std::string password;
    bool ok;
  };
  const Case kCases[] = {{"", false},
                         {"x", true},
                         {std::string(64, 'a'), true},
                         {std::string(65, 'a'), false},
                         {"tab\there", false},
                         {std::string("nul\0x", 5), false},
                         {"del\x7f", false},
                         {"\xc3\x28", false},
                         {"h\xc3\xa9las \"&<'>", true},
                         {"\xc2\x85", false}};
  for (const Case& c : kCases) {
    std::string reason;
    EXPECT_EQ(AcceptablePassword(c.password, reason), c.ok) << c.password;
    EXPECT_EQ(reason.empty(), c.ok);
    EXPECT_EQ(reason.find(c.password.empty() ? "\x01" : c.password), std::string::npos);  // never quoted
  }
  PasswordPlan plan{"admin", {"one", "two"}, false};
  EXPECT_EQ(*plan.For(1), "two");
  EXPECT_EQ(plan.For(2), nullptr);
  plan.Wipe();
  EXPECT_TRUE(plan.passwords.empty());
}

TEST(PsiaUsers, ListsAreReadStrictly) {
  struct Case {
    const char* label;
    std::string body;
    std::vector<std::pair<std::string, std::string>> users;  // empty with ok false: refused
    bool ok;
  };
  const std::string head = "<?xml version=\"1.0\"?><UserList version=\"1.0\" xmlns=\"urn:psialliance-org\">";
  const Case kCases[] = {
      {"two",
       head + "<User><id>1</id><userName>admin</userName></User>\r\n<User version=\"1.0\"><id> 7 </id>"
              "<userName>op&amp;er</userName><priority>low</priority></User></UserList>",
       {{"1", "admin"}, {"7", "op&er"}},
       true},
      {"empty", head + "</UserList>", {}, true},
      {"no list", "<ResponseStatus><statusCode>4</statusCode></ResponseStatus>", {}, false},
      {"id into a path", head + "<User><id>../1</id><userName>admin</userName></User></UserList>", {}, false},
      {"no name", head + "<User><id>1</id></User></UserList>", {}, false},
      {"unknown entity", head + "<User><id>1</id><userName>a&x;</userName></User></UserList>", {}, false},
      {"cut short", head + "<User><id>1</id><userName>admin</userName>", {}, false},
  };
  for (const Case& c : kCases) {
    std::vector<PsiaUser> users;
    EXPECT_EQ(ParsePsiaUserList(c.body, users), c.ok) << c.label;
    ASSERT_EQ(users.size(), c.users.size()) << c.label;
    for (size_t i = 0; i < users.size(); ++i) {
      EXPECT_EQ(users[i].id, c.users[i].first) << c.label;
      EXPECT_EQ(users[i].user_name, c.users[i].second) << c.label;
    }
  }
  std::string many = head;
  for (size_t i = 0; i <= kMaxPsiaUsers; ++i)
    many += "<User><id>" + std::to_string(i) + "</id><userName>u</userName></User>";
  std::vector<PsiaUser> users;
  EXPECT_FALSE(ParsePsiaUserList(many + "</UserList>", users));
  EXPECT_TRUE(users.empty());
}

TEST(PsiaUsers, TheUserDocumentEscapesEveryValue) {
  const std::string doc = BuildPsiaUser("1", "ad<min>", "p&ss\"w'rd\x01");
  EXPECT_NE(doc.find("<User version=\"1.0\" xmlns=\"urn:psialliance-org\">"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<id>1</id>"), std::string::npos);
  EXPECT_NE(doc.find("<userName>ad&lt;min&gt;</userName>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<password>p&amp;ss&quot;w&apos;rd</password>"), std::string::npos) << doc;
}

TEST(OnvifUsers, SetUserCarriesTheAccountEscapedWithItsLevel) {
  const onvif::UsernameToken token = onvif::MakeUsernameToken("admin", "old");
  const std::string envelope = onvif::BuildSetUser(&token, "admin", "n&w<pw>", "Administrator");
  EXPECT_NE(envelope.find("<tds:SetUser><tds:User><tt:Username>admin</tt:Username><tt:Password>n&amp;w&lt;pw&gt;"
                          "</tt:Password><tt:UserLevel>Administrator</tt:UserLevel></tds:User></tds:SetUser>"),
            std::string::npos)
      << envelope;
  EXPECT_EQ(envelope.find("old"), std::string::npos);  // the old password only as its digest
  EXPECT_NE(onvif::BuildGetUsers(&token).find("<tds:GetUsers/>"), std::string::npos);
}

TEST(OnvifUsers, GetUsersResponsesAreReadByNamespace) {
  const std::string head =
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
      "xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\""
      " xmlns:t=\"http://www.onvif.org/ver10/schema\"><s:Body>";
  struct Case {
    const char* label;
    std::string body;
    onvif::SoapResult result;
    size_t users;
  };
  const Case kCases[] = {
      {"two",
       head + "<d:GetUsersResponse><d:User><t:Username>admin</t:Username><t:UserLevel>Administrator"
              "</t:UserLevel></d:User><d:User><t:Username>op</t:Username><t:UserLevel>Operator</t:UserLevel>"
              "</d:User></d:GetUsersResponse></s:Body></s:Envelope>",
       onvif::SoapResult::kOk, 2},
      {"wrong namespace",
       head + "<d:GetUsersResponse><x:User xmlns:x=\"urn:x\"><t:Username>admin</t:Username>"
              "<t:UserLevel>User</t:UserLevel></x:User></d:GetUsersResponse></s:Body></s:Envelope>",
       onvif::SoapResult::kOk, 0},
      {"no level",
       head + "<d:GetUsersResponse><d:User><t:Username>admin</t:Username></d:User>"
              "</d:GetUsersResponse></s:Body></s:Envelope>",
       onvif::SoapResult::kMalformed, 0},
      {"fault", head + "<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code></s:Fault></s:Body></s:Envelope>",
       onvif::SoapResult::kFault, 0},
      {"not xml", "<<<", onvif::SoapResult::kMalformed, 0},
  };
  for (const Case& c : kCases) {
    std::vector<onvif::OnvifUser> users;
    EXPECT_EQ(onvif::ParseUsers(c.body, users, nullptr), c.result) << c.label;
    EXPECT_EQ(users.size(), c.users) << c.label;
  }
}

// The new netrc file reads back as written, whatever the password holds.
TEST(NewNetrc, EntriesReadBackThroughTheNetrcReader) {
  const std::vector<cli::NetrcLine> lines = {
      {"02:00:00:00:00:0A", "admin", "plain", ""},
      {"02:00:00:00:00:0B", "admin", "with blank \"quote\" \\ #", "kept the old password: 10.0.0.2 Fail"},
      {"10.0.0.3", "op", "#leading", ""},
  };
  const std::string text = cli::NetrcText(lines, "# heading\n");
  std::vector<cli::NetrcEntry> entries;
  std::string error;
  ASSERT_TRUE(cli::ParseNetrc(text, entries, error)) << error << "\n" << text;
  ASSERT_EQ(entries.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(entries[i].machine, lines[i].machine);
    EXPECT_EQ(entries[i].login.value_or(""), lines[i].login);
    EXPECT_EQ(entries[i].password.value_or(""), lines[i].password) << text;
  }
}

}  // namespace
}  // namespace orv
