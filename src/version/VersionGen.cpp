// orvandel-version-gen: turns a version description into a C++ source that puts the
// encoded version block into the executable's version section.
//
//   orvandel-version-gen DESCRIPTION OUTPUT.cpp
//
// The description has one item a line, fields separated by TAB:
//   file_version      3.2.1.0
//   product_version   3.2.1.0
//   no_fixed_info                     (leave the root block out)
//   file_flags_mask / file_flags / file_os / file_type / file_subtype   NUMBER
//   translation       0x0409  1200    (language, code page; the first is the main one)
//   string            *       Key  Value      (for every translation)
//   string            0x0809/1252  Key  Value (for that translation only)
//   omit              Key             (no such key in any table)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VersionBlock.h"

namespace {

using orv::VersionBlock;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool ParseNumber(const std::string& text, uint32_t& out) {
  try {
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 0);
    if (used != text.size() || v > 0xFFFFFFFFul) return false;
    out = uint32_t(v);
    return true;
  } catch (...) {
    return false;
  }
}

// "a.b.c.d" -> the two 32-bit halves.
bool ParseVersion(const std::string& text, uint32_t& ms, uint32_t& ls) {
  uint32_t part[4] = {};
  std::istringstream in(text);
  std::string piece;
  int n = 0;
  while (std::getline(in, piece, '.')) {
    if (n == 4 || !ParseNumber(piece, part[n]) || part[n] > 0xFFFF) return false;
    ++n;
  }
  if (n == 0) return false;
  ms = part[0] << 16 | part[1];
  ls = part[2] << 16 | part[3];
  return true;
}

bool ParseTranslation(const std::string& language, const std::string& code_page, uint32_t& out) {
  uint32_t l = 0, c = 0;
  if (!ParseNumber(language, l) || !ParseNumber(code_page, c) || l > 0xFFFF || c > 0xFFFF) return false;
  out = orv::MakeTranslation(uint16_t(l), uint16_t(c));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvandel-version-gen DESCRIPTION OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "orvandel-version-gen: cannot read " << argv[1] << "\n";
    return 1;
  }
  orv::FixedFileInfo fixed;
  fixed.signature = orv::kFixedFileInfoSignature;
  fixed.struct_version = 0x00010000;
  fixed.file_flags_mask = 0x3F;
  fixed.file_os = 0x00040004;  // the value a 32-bit Windows build would carry; nothing reads it
  fixed.file_type = 1;         // application
  bool with_fixed = true;
  std::vector<uint32_t> translations;
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> strings;  // (table|*, (key, value))
  std::set<std::string> omitted;

  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    std::cerr << argv[1] << ":" << line_no << ": " << why << "\n";
    return 1;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    const auto f = SplitTabs(line);
    const std::string& what = f[0];
    uint32_t value = 0;
    if (what == "file_version" && f.size() == 2) {
      if (!ParseVersion(f[1], fixed.file_version_ms, fixed.file_version_ls)) return fail("bad version");
    } else if (what == "product_version" && f.size() == 2) {
      if (!ParseVersion(f[1], fixed.product_version_ms, fixed.product_version_ls)) return fail("bad version");
    } else if (what == "no_fixed_info" && f.size() == 1) {
      with_fixed = false;
    } else if (f.size() == 2 && ParseNumber(f[1], value) &&
               (what == "file_flags_mask" || what == "file_flags" || what == "file_os" || what == "file_type" ||
                what == "file_subtype")) {
      (what == "file_flags_mask" ? fixed.file_flags_mask
       : what == "file_flags"    ? fixed.file_flags
       : what == "file_os"       ? fixed.file_os
       : what == "file_type"     ? fixed.file_type
                                 : fixed.file_subtype) = value;
    } else if (what == "translation" && f.size() == 3) {
      if (!ParseTranslation(f[1], f[2], value)) return fail("bad translation");
      translations.push_back(value);
    } else if (what == "string" && f.size() == 4) {
      std::string table = "*";
      if (f[1] != "*") {
        const auto slash = f[1].find('/');
        if (slash == std::string::npos || !ParseTranslation(f[1].substr(0, slash), f[1].substr(slash + 1), value))
          return fail("bad translation of a string");
        table = orv::TranslationTableName(value);
      }
      strings.push_back({table, {f[2], f[3]}});
    } else if (what == "omit" && f.size() == 2) {
      omitted.insert(f[1]);
    } else {
      return fail("unknown item");
    }
  }

  VersionBlock block;
  if (with_fixed) block.root = fixed;
  block.translations = translations;
  for (uint32_t t : translations) {
    auto& table = block.tables[orv::TranslationTableName(t)];
    for (const auto& [where, kv] : strings)
      if ((where == "*" || where == orv::TranslationTableName(t)) && !omitted.count(kv.first))
        table[kv.first] = kv.second;
  }
  const std::vector<uint8_t> bytes = orv::EncodeVersionBlock(block);

  std::ostringstream out;
  out << "// Generated by orvandel-version-gen from " << argv[1] << ". Do not edit.\n"
      << "[[gnu::section(\"" << orv::kVersionSectionName << "\"), gnu::used]]\n"
      << "static const unsigned char kOrvandelVersionBlock[" << bytes.size() << "] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << " " << unsigned(bytes[i]) << ",";
  }
  out << "\n};\n";
  // Rewrite only on change, so that a new configure run does not relink everything.
  std::ifstream old(argv[2], std::ios::binary);
  std::stringstream old_text;
  old_text << old.rdbuf();
  if (old && old_text.str() == out.str()) return 0;
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  return file ? 0 : 1;
}
