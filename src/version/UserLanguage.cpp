#include "UserLanguage.h"

#include <cstdlib>
#include <string>

namespace orv {
namespace {

std::optional<uint16_t> g_language_for_testing;

struct Known {
  std::string_view name;  // "ll" or "ll_RR"
  uint16_t id;
};

// Regions first, then the primary languages with their default region.
constexpr Known kKnown[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809},
    {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"en_SG", 0x4809}, {"ko_KR", 0x0412}, {"ko_KP", 0x0812}, {"ja_JP", 0x0411},
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"de_DE", 0x0407}, {"de_CH", 0x0807},
    {"de_AT", 0x0C07}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"es_ES", 0x0C0A},
    {"es_MX", 0x080A}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"nl_NL", 0x0413},
    {"nl_BE", 0x0813}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"en", 0x0409},    {"ko", 0x0412},    {"ja", 0x0411},
    {"zh", 0x0804},    {"de", 0x0407},    {"fr", 0x040C},    {"es", 0x0C0A},    {"it", 0x0410},    {"pt", 0x0416},
    {"nl", 0x0413},    {"sv", 0x041D},    {"ru", 0x0419},    {"pl", 0x0415},    {"cs", 0x0405},    {"da", 0x0406},
    {"fi", 0x040B},    {"el", 0x0408},    {"hu", 0x040E},    {"nb", 0x0414},    {"tr", 0x041F},    {"uk", 0x0422},
    {"vi", 0x042A},    {"th", 0x041E},    {"ar", 0x0401},    {"he", 0x040D},
};

std::optional<size_t> FirstWhere(const std::vector<uint32_t>& entries, auto pred) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (pred(uint16_t(entries[i] & 0xFFFF))) return i;
  return std::nullopt;
}

}  // namespace

uint16_t LanguageIdFromLocaleName(std::string_view name) {
  // Drop ".codeset" and "@modifier".
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return 0x0409;
  const std::string_view language = name.substr(0, name.find('_'));
  for (const Known& k : kKnown)
    if (k.name == name) return k.id;
  for (const Known& k : kKnown)
    if (k.name == language) return k.id;
  return 0;
}

uint16_t UserDefaultLanguageId() {
  if (g_language_for_testing) return *g_language_for_testing;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return LanguageIdFromLocaleName(value);
  }
  return LanguageIdFromLocaleName("");
}

void SetUserDefaultLanguageIdForTesting(std::optional<uint16_t> language) { g_language_for_testing = language; }

std::optional<size_t> ChooseTranslation(const std::vector<uint32_t>& entries, uint16_t user) {
  if (entries.empty()) return std::nullopt;
  for (auto pick : {
           FirstWhere(entries, [&](uint16_t l) { return l == user; }),
           FirstWhere(entries, [&](uint16_t l) { return (l & 0xFF) == (user & 0xFF); }),
           FirstWhere(entries, [](uint16_t l) { return l == 0; }),
           FirstWhere(entries, [](uint16_t l) { return (l & 0xFF) == 0; }),
           FirstWhere(entries, [](uint16_t l) { return l == 9; }),
           FirstWhere(entries, [](uint16_t l) { return (l & 0xFF) == 9; }),
       })
    if (pick) return pick;
  return 0;
}

}  // namespace orv
