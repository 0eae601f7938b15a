#pragma once
// The user's default language as a 16-bit language identifier (primary language in the
// low 10 bits, region in the high 6), derived from the POSIX locale, and the choice of a
// version block's translation for that language.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orv {

// "ko_KR.UTF-8" -> 0x0412, "en_AU" -> 0x0C09, "de" -> 0x0407; "C", "POSIX" and an empty
// name -> 0x0409; a language we do not know -> 0 (neutral).
uint16_t LanguageIdFromLocaleName(std::string_view name);

// From LC_ALL, else LC_MESSAGES, else LANG (the first that is set and not empty), unless
// a test has fixed it.
uint16_t UserDefaultLanguageId();
void SetUserDefaultLanguageIdForTesting(std::optional<uint16_t> language);

// Index of the entry to use (language in the low 16 bits of each entry): an exact language
// match, else the same primary language (low 8 bits), else neutral (0, then low byte 0),
// else English (9, then low byte 9), else the first. Nothing for an empty list.
std::optional<size_t> ChooseTranslation(const std::vector<uint32_t>& entries, uint16_t user_language);

}  // namespace orv
