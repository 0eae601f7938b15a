#include "CFileVersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "UserLanguage.h"

namespace orv {
namespace {

CalendarTime LocalCalendarTime(const timespec& t) {
  CalendarTime out;
  if (t.tv_sec == 0 && t.tv_nsec == 0) return out;
  tm local{};
  const time_t seconds = t.tv_sec;
  if (!localtime_r(&seconds, &local)) return out;
  out.year = uint16_t(local.tm_year + 1900);
  out.month = uint16_t(local.tm_mon + 1);
  out.day_of_week = uint16_t(local.tm_wday);
  out.day = uint16_t(local.tm_mday);
  out.hour = uint16_t(local.tm_hour);
  out.minute = uint16_t(local.tm_min);
  out.second = uint16_t(local.tm_sec);
  out.milliseconds = uint16_t(t.tv_nsec / 1000000);
  return out;
}

bool ReadFileInformation(const std::string& path, FileInformation& info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct statx sx {};
  const bool ok = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
  ::close(fd);
  // Like opening a file for reading on the original platform, a folder is no file.
  if (!ok || !S_ISREG(sx.stx_mode)) return false;
  info.attributes = sx.stx_mode;
  const statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  info.creation_time = {time_t(born.tv_sec), long(born.tv_nsec)};
  info.last_access_time = {time_t(sx.stx_atime.tv_sec), long(sx.stx_atime.tv_nsec)};
  info.last_write_time = {time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
  info.volume_serial_number = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  info.file_size = sx.stx_size;
  info.number_of_links = sx.stx_nlink;
  info.file_index = sx.stx_ino;
  return true;
}

}  // namespace

CFileVersionInfo::CFileVersionInfo() { CFileVersionInfo::Reset(); }

CFileVersionInfo::~CFileVersionInfo() = default;

void CFileVersionInfo::Reset() {
  fixed_info_ = {};
  file_info_ = {};
  for (size_t i = 0; i < 12; ++i) Text(i)->clear();
  reserved_.clear();
  creation_time_ = {};
  last_write_time_ = {};
  last_access_time_ = {};
}

std::wstring* CFileVersionInfo::Text(size_t key_index) {
  std::wstring* texts[12] = {&company_name_,    &file_description_,   &file_version_,  &internal_name_,
                             &legal_copyright_, &original_file_name_, &product_name_,  &product_version_,
                             &comments_,        &legal_trademarks_,   &private_build_, &special_build_};
  return texts[key_index];
}

bool CFileVersionInfo::ReadFromModule() {
  char path[PATH_MAX + 1] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) {
    Reset();
    return false;
  }
  return ReadFromFile(std::string(path, size_t(n)));
}

bool CFileVersionInfo::ReadFromFile(const std::string& path) {
  Reset();

  // The file's information is taken even when the version block turns out to be missing.
  if (ReadFileInformation(path, file_info_)) {
    creation_time_ = LocalCalendarTime(file_info_.creation_time);
    last_access_time_ = LocalCalendarTime(file_info_.last_access_time);
    last_write_time_ = LocalCalendarTime(file_info_.last_write_time);
  }

  const auto bytes = ReadElfSection(path, kVersionSectionName);
  if (!bytes || bytes->empty()) return false;
  const auto block = DecodeVersionBlock(bytes->data(), bytes->size());
  if (!block) return false;

  if (auto root = QueryVersionValue(*block, "\\"); root && root->size() == sizeof(FixedFileInfo))
    fixed_info_ = *block->root;

  std::vector<uint32_t> translations;
  if (auto list = QueryVersionValue(*block, "\\VarFileInfo\\Translation")) translations = block->translations;
  const auto chosen = ChooseTranslation(translations, UserDefaultLanguageId());
  // Without a translation list there is no string table to look in: the keys stay empty.
  if (chosen) {
    const uint32_t entry = translations[*chosen];
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", entry & 0xFFFF, entry >> 16);
    for (size_t i = 0; i < 12; ++i)
      if (auto value = QueryVersionValue(*block, prefix + std::string(kKeys[i]))) *Text(i) = WideFromUtf8(*value);
  }
  return true;
}

}  // namespace orv
