// Linked into every test program: what the programs under test remember between runs
// (ORVANDEL_STATE_DIR: authentication schemes, pinned keys, the change log) goes to a folder
// of this test process's own, made before main and removed when the process ends. Each test
// case runs as a process of its own under ctest, so no two tests share what a camera of the
// same MAC taught one of them, and the user's own state is never read or written. A test
// run that names its own folder keeps it.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string& MadeFolder() {
  static std::string folder;
  return folder;
}

void RemoveMadeFolder() {
  std::error_code ignored;
  if (!MadeFolder().empty()) std::filesystem::remove_all(MadeFolder(), ignored);
}

const bool kPrivateState = [] {
  if (::getenv("ORVANDEL_STATE_DIR")) return false;
  std::error_code error;
  std::string name = std::filesystem::temp_directory_path(error).string() + "/orvandel-test-state-XXXXXX";
  if (error || !::mkdtemp(name.data())) return false;
  MadeFolder() = name;
  ::setenv("ORVANDEL_STATE_DIR", name.c_str(), 1);
  ::atexit(RemoveMadeFolder);
  return true;
}();

}  // namespace
