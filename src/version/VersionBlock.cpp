#include "VersionBlock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/AsciiText.h"

namespace orv {
namespace {

// A block larger than this is taken as a corrupt section header, not as a version block.
constexpr uint64_t kMaxBlockSize = 1u << 20;
constexpr char kMagic[8] = {'O', 'R', 'V', 'V', 'E', 'R', '\0', '\1'};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// Reads forward through a byte range; once anything is short, every later read fails too.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U16(uint16_t& v) {
    if (!Has(2)) return false;
    v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Has(4)) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + size_t(i)];
    pos_ += 4;
    return true;
  }
  bool Bytes(size_t n, std::string& s) {
    if (!Has(n)) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool Has(size_t n) const { return n <= size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool Ok() const { return fd_ >= 0; }
  // Exactly `n` bytes at `offset`, or false (also when the range leaves the file).
  bool ReadAt(uint64_t offset, void* buf, uint64_t n, uint64_t file_size) const {
    if (offset > file_size || n > file_size - offset) return false;
    auto* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
      ssize_t got = ::pread(fd_, p, size_t(n), off_t(offset));
      if (got <= 0) return false;
      p += got;
      offset += uint64_t(got);
      n -= uint64_t(got);
    }
    return true;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

void AppendUtf8Replacement(std::wstring& out) { out.push_back(L'\xFFFD'); }

}  // namespace

std::string TranslationTableName(uint32_t translation) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X%04X", translation & 0xFFFF, translation >> 16);
  return buf;
}

std::vector<uint8_t> EncodeVersionBlock(const VersionBlock& block) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  if (block.root) {
    PutU32(out, 52);
    const FixedFileInfo& f = *block.root;
    for (uint32_t v : {f.signature, f.struct_version, f.file_version_ms, f.file_version_ls, f.product_version_ms,
                       f.product_version_ls, f.file_flags_mask, f.file_flags, f.file_os, f.file_type, f.file_subtype,
                       f.file_date_ms, f.file_date_ls})
      PutU32(out, v);
  } else {
    PutU32(out, 0);
  }
  PutU32(out, uint32_t(block.translations.size()));
  for (uint32_t t : block.translations) PutU32(out, t);
  PutU32(out, uint32_t(block.tables.size()));
  for (const auto& [name, strings] : block.tables) {
    PutU16(out, uint16_t(name.size()));
    PutBytes(out, name);
    PutU32(out, uint32_t(strings.size()));
    for (const auto& [key, value] : strings) {
      PutU16(out, uint16_t(key.size()));
      PutBytes(out, key);
      PutU32(out, uint32_t(value.size()));
      PutBytes(out, value);
    }
  }
  return out;
}

std::optional<VersionBlock> DecodeVersionBlock(const uint8_t* data, size_t size) {
  if (!data || size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return std::nullopt;
  Cursor c(data + sizeof kMagic, size - sizeof kMagic);
  VersionBlock block;
  uint32_t root_len = 0;
  if (!c.U32(root_len)) return std::nullopt;
  if (root_len == 52) {
    uint32_t w[13];
    for (uint32_t& v : w)
      if (!c.U32(v)) return std::nullopt;
    block.root = FixedFileInfo{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12]};
  } else if (root_len != 0) {
    return std::nullopt;
  }
  uint32_t count = 0;
  if (!c.U32(count) || !c.Has(size_t(count) * 4)) return std::nullopt;
  block.translations.resize(count);
  for (uint32_t& t : block.translations) c.U32(t);
  uint32_t tables = 0;
  if (!c.U32(tables)) return std::nullopt;
  for (uint32_t i = 0; i < tables; ++i) {
    uint16_t name_len = 0;
    std::string name;
    uint32_t strings = 0;
    if (!c.U16(name_len) || !c.Bytes(name_len, name) || !c.U32(strings)) return std::nullopt;
    auto& table = block.tables[name];
    for (uint32_t j = 0; j < strings; ++j) {
      uint16_t key_len = 0;
      uint32_t value_len = 0;
      std::string key, value;
      if (!c.U16(key_len) || !c.Bytes(key_len, key) || !c.U32(value_len) || !c.Bytes(value_len, value))
        return std::nullopt;
      table[key] = std::move(value);
    }
  }
  return block;
}

std::optional<std::vector<uint8_t>> ReadElfSection(const std::string& path, const std::string& section_name) {
  File file(path);
  if (!file.Ok()) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const uint64_t file_size = uint64_t(st.st_size);

  uint8_t eh[64];
  if (!file.ReadAt(0, eh, sizeof eh, file_size)) return std::nullopt;
  // 64-bit, little-endian, current version.
  if (std::memcmp(eh,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      eh[4] != 2 || eh[5] != 1 || eh[6] != 1)
    return std::nullopt;
  const uint64_t shoff = Le64(eh + 40);
  const uint16_t shentsize = Le16(eh + 58);
  uint64_t shnum = Le16(eh + 60);
  uint32_t shstrndx = Le16(eh + 62);
  if (shoff == 0 || shentsize < 64) return std::nullopt;

  auto read_header = [&](uint64_t index, uint8_t(&sh)[64]) {
    return index < shnum && file.ReadAt(shoff + index * shentsize, sh, sizeof sh, file_size);
  };
  // Files with very many sections keep the true counts in section 0.
  uint8_t sh[64];
  if (shnum == 0 || shstrndx == 0xFFFF) {
    const uint64_t declared = shnum;
    shnum = 1;
    if (!read_header(0, sh)) return std::nullopt;
    shnum = declared ? declared : Le64(sh + 32);
    if (shstrndx == 0xFFFF) shstrndx = Le32(sh + 40);
  }
  // Every header must lie inside the file, which also bounds the loop below.
  if (shnum == 0 || shnum > file_size / shentsize || shoff > file_size - shnum * shentsize) return std::nullopt;

  if (!read_header(shstrndx, sh)) return std::nullopt;
  const uint64_t names_off = Le64(sh + 24);
  const uint64_t names_size = Le64(sh + 32);
  if (Le32(sh + 4) == 8 /* SHT_NOBITS */ || names_size > file_size) return std::nullopt;

  std::vector<char> wanted(section_name.begin(), section_name.end());
  wanted.push_back('\0');
  for (uint64_t i = 1; i < shnum; ++i) {
    if (!read_header(i, sh)) return std::nullopt;
    const uint32_t name = Le32(sh + 0);
    if (name >= names_size || wanted.size() > names_size - name) continue;
    std::vector<char> candidate(wanted.size());
    if (!file.ReadAt(names_off + name, candidate.data(), candidate.size(), file_size)) return std::nullopt;
    if (candidate != wanted) continue;
    if (Le32(sh + 4) == 8 /* SHT_NOBITS */) return std::nullopt;
    const uint64_t off = Le64(sh + 24);
    const uint64_t size = Le64(sh + 32);
    if (size > kMaxBlockSize) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.ReadAt(off, bytes.data(), size, file_size)) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

std::optional<std::string> QueryVersionValue(const VersionBlock& block, const std::string& query) {
  if (query == "\\") {
    if (!block.root) return std::nullopt;
    std::vector<uint8_t> bytes = EncodeVersionBlock(VersionBlock{block.root, {}, {}});
    return std::string(bytes.begin() + sizeof kMagic + 4, bytes.begin() + sizeof kMagic + 4 + 52);
  }
  if (query == "\\VarFileInfo\\Translation") {
    if (block.translations.empty()) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (uint32_t t : block.translations) PutU32(bytes, t);
    return std::string(bytes.begin(), bytes.end());
  }
  static const std::string kStrings = "\\StringFileInfo\\";
  if (query.compare(0, kStrings.size(), kStrings) != 0) return std::nullopt;
  const size_t slash = query.find('\\', kStrings.size());
  if (slash == std::string::npos) return std::nullopt;
  const std::string table_name = query.substr(kStrings.size(), slash - kStrings.size());
  const std::string key = query.substr(slash + 1);
  // Table names compare without regard to case, as the resource query does.
  for (const auto& [name, strings] : block.tables) {
    if (!EqualsIgnoringCase(name, table_name)) continue;
    auto it = strings.find(key);
    if (it != strings.end()) return it->second;
  }
  return std::nullopt;
}

std::wstring WideFromUtf8(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0, min = 0;
    if (b < 0x80) {
      out.push_back(wchar_t(b));
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      AppendUtf8Replacement(out);
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j <= size_t(extra) && i + j < s.size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(s[i + j]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (j != size_t(extra) + 1 || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendUtf8Replacement(out);
      i += j;  // skip the lead byte and the continuation bytes that belonged to it
      continue;
    }
    out.push_back(wchar_t(cp));
    i += j;
  }
  return out;
}

}  // namespace orv
