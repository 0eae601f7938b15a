#pragma once
// The version block that a build writes into its executable, and its reader.
//
// The block lives in an ELF section of its own (kVersionSectionName) so that any copy of
// the executable carries the version it was built with, and so that a file can be asked
// for its version without running it. Layout, all numbers little-endian:
//
//   magic "ORVVER\0\1"
//   u32 root length (0 or 52), then the root: thirteen u32 in FixedFileInfo order
//   u32 translation count, then per entry u32 (language in the low 16 bits, code page high)
//   u32 table count, then per table:
//       u16 name length, name (eight upper-case hex digits: language then code page)
//       u32 string count, then per string: u16 key length, key, u32 value length, value (UTF-8)
//
// Values are always UTF-8; the code page of a translation is a label only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv {

inline constexpr const char kVersionSectionName[] = ".orvandel_version";
inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Mirrors the root block of a version resource: 52 bytes, thirteen 32-bit words.
struct FixedFileInfo {
  uint32_t signature = 0;
  uint32_t struct_version = 0;
  uint32_t file_version_ms = 0;
  uint32_t file_version_ls = 0;
  uint32_t product_version_ms = 0;
  uint32_t product_version_ls = 0;
  uint32_t file_flags_mask = 0;
  uint32_t file_flags = 0;
  uint32_t file_os = 0;
  uint32_t file_type = 0;
  uint32_t file_subtype = 0;
  uint32_t file_date_ms = 0;
  uint32_t file_date_ls = 0;
};
static_assert(sizeof(FixedFileInfo) == 52);

struct VersionBlock {
  std::optional<FixedFileInfo> root;
  std::vector<uint32_t> translations;
  // Table name ("040904B0") -> key -> UTF-8 value.
  std::map<std::string, std::map<std::string, std::string>> tables;
};

// "%04X%04X" of a translation entry.
std::string TranslationTableName(uint32_t translation);
inline uint32_t MakeTranslation(uint16_t language, uint16_t code_page) {
  return uint32_t(language) | (uint32_t(code_page) << 16);
}

std::vector<uint8_t> EncodeVersionBlock(const VersionBlock& block);
// Nothing on any malformation: every length is checked against the bytes that are there.
std::optional<VersionBlock> DecodeVersionBlock(const uint8_t* data, size_t size);

// The contents of the version section of a 64-bit little-endian ELF file; nothing when the
// file cannot be read, is not such an ELF file, is malformed or has no such section.
std::optional<std::vector<uint8_t>> ReadElfSection(const std::string& path, const std::string& section_name);

// The answer of a query path against a block, in the resource query's terms:
//   "\"                              -> the root, 52 bytes
//   "\VarFileInfo\Translation"       -> the translation entries, 4 bytes each
//   "\StringFileInfo\040904B0\Key"   -> the value's UTF-8 bytes
// Nothing when the path names nothing.
std::optional<std::string> QueryVersionValue(const VersionBlock& block, const std::string& query);

// Strict UTF-8 to wide text; ill-formed sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& utf8);

}  // namespace orv
