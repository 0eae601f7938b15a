#pragma once
// Camera credentials from a netrc file, as curl reads one: "machine ADDR login USER
// password PASS" entries and one "default" entry, tokens separated by blanks or line ends,
// values optionally in double quotes; "macdef" blocks are skipped. ADDR is a camera's
// address (or its MAC address). The file is refused when its group or others may read or
// write it, or when it belongs to another user, as ssh and curl refuse such files: it
// holds passwords.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::cli {

struct NetrcEntry {
  std::string machine;  // empty: the default entry
  std::optional<std::string> login;
  std::optional<std::string> password;
};

// The entries of a netrc text. False with `error` (never quoting a password) when it is
// malformed.
bool ParseNetrc(std::string_view text, std::vector<NetrcEntry>& entries, std::string& error);

// Reads `path` (at most 1 MiB), checking its owner and permissions first, and applies its
// entries: each machine's credentials become that camera's own, the default entry becomes
// the default credentials. False with `error` set.
bool LoadNetrc(const std::string& path, std::string& error);

// "$HOME/.netrc"; empty when HOME is not set.
std::string DefaultNetrcPath();

}  // namespace orv::cli
