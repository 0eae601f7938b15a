#pragma once
// Reads the version block of an executable file (by default of the running program) and
// the file's own information. The main frame uses it once, for the version in its title.
//
// Plain C++; single-threaded use per object. Nothing throws and nothing is shown: every
// failure is a false result with the texts left empty.

#include <cstdint>
#include <ctime>
#include <string>

#include "VersionBlock.h"

namespace orv {

// What the file system says about the file; all zero when it cannot be opened.
struct FileInformation {
  uint32_t attributes = 0;   // st_mode
  timespec creation_time{};  // birth time where the file system keeps it, else status change
  timespec last_access_time{};
  timespec last_write_time{};
  uint64_t volume_serial_number = 0;  // st_dev
  uint64_t file_size = 0;
  uint64_t number_of_links = 0;
  uint64_t file_index = 0;  // st_ino
};

// A calendar time in local time.
struct CalendarTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day_of_week = 0;  // 0 = Sunday
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

class CFileVersionInfo {
 public:
  CFileVersionInfo();
  virtual ~CFileVersionInfo();
  virtual void Reset();

  // The running executable (/proc/self/exe).
  bool ReadFromModule();
  bool ReadFromFile(const std::string& path);

  std::wstring GetFileVersion() const { return file_version_; }
  std::wstring GetCompanyName() const { return company_name_; }
  std::wstring GetFileDescription() const { return file_description_; }
  std::wstring GetInternalName() const { return internal_name_; }
  std::wstring GetLegalCopyright() const { return legal_copyright_; }
  std::wstring GetOriginalFileName() const { return original_file_name_; }
  std::wstring GetProductName() const { return product_name_; }
  std::wstring GetProductVersion() const { return product_version_; }
  std::wstring GetComments() const { return comments_; }
  std::wstring GetLegalTrademarks() const { return legal_trademarks_; }
  std::wstring GetPrivateBuild() const { return private_build_; }
  std::wstring GetSpecialBuild() const { return special_build_; }
  const FixedFileInfo& GetFixedInfo() const { return fixed_info_; }
  const FileInformation& GetFileInformation() const { return file_info_; }
  CalendarTime GetCreationTime() const { return creation_time_; }
  CalendarTime GetLastWriteTime() const { return last_write_time_; }
  CalendarTime GetLastAccessTime() const { return last_access_time_; }

  // The string-table keys, in the order of the text fields.
  static constexpr const char* kKeys[12] = {"CompanyName",    "FileDescription",  "FileVersion",  "InternalName",
                                            "LegalCopyright", "OriginalFileName", "ProductName",  "ProductVersion",
                                            "Comments",       "LegalTrademarks",  "PrivateBuild", "SpecialBuild"};

 private:
  std::wstring* Text(size_t key_index);

  FixedFileInfo fixed_info_{};
  FileInformation file_info_{};
  std::wstring company_name_;
  std::wstring file_description_;
  std::wstring file_version_;
  std::wstring internal_name_;
  std::wstring legal_copyright_;
  std::wstring original_file_name_;
  std::wstring product_name_;
  std::wstring product_version_;
  std::wstring comments_;
  std::wstring legal_trademarks_;
  std::wstring private_build_;
  std::wstring special_build_;
  std::wstring reserved_;  // kept empty
  CalendarTime creation_time_{};
  CalendarTime last_write_time_{};
  CalendarTime last_access_time_{};
};

}  // namespace orv
