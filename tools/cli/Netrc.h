#pragma once
// Camera credentials from a netrc file, as curl reads one: "machine ADDR login USER
// password PASS" entries and one "default" entry, tokens separated by blanks or line ends,
// values optionally in double quotes; "macdef" blocks are skipped, and a word that begins
// with '#' starts a comment up to the end of its line. ADDR is a camera's address or its
// MAC address. The file is refused when its group or others may read or write it, when it
// belongs to another user, as ssh and curl refuse such files (it holds passwords), and
// when it is anything but a regular file (a FIFO would block the reading).
//
// A name that matches no camera sends the default account without a word, so the names
// that a person means as a camera are read strictly (see NetrcMachineKey). Other names
// (host names of a ~/.netrc that curl shares) are kept as written and match no camera.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/DeviceCredentials.h"

namespace orv::cli {

struct NetrcEntry {
  std::string machine;  // empty: the default entry
  std::optional<std::string> login;
  std::optional<std::string> password;
};

// The key a machine name stands for. A MAC address written with ':' or '-', in either
// case, is one camera whatever the spelling: the key is "02:00:00:00:00:0A". A name that
// the socket library would read as an IPv4 address ("010.0.0.1", "10.1", "0x0a.0.0.1")
// must be a strict dotted one, else false: a leading zero reads as octal to some programs
// and as decimal to others, so the camera meant is unknown and the name is refused rather
// than guessed. Any other name is its own key.
bool NetrcMachineKey(std::string_view name, std::string& key);

// The entries of a netrc text, each machine by its key. False with `error` (its line, never
// quoting a password) when it is malformed or a machine's name is refused.
bool ParseNetrc(std::string_view text, std::vector<NetrcEntry>& entries, std::string& error);

// Reads `path` (at most 1 MiB), checking its owner and permissions first, and applies its
// entries: each machine's credentials become that camera's own, the default entry becomes
// the default credentials. False with `error` set.
bool LoadNetrc(const std::string& path, SessionCredentials& into, std::string& error);

// Reads a file that holds secrets as LoadNetrc reads its own: a regular file of this user
// that neither its group nor others may read or change, at most `max_bytes`. False with
// `error` naming the file and why it was refused (chmod 600 as the way out).
bool ReadPrivateFile(const std::string& path, size_t max_bytes, std::string& text, std::string& error);

// "$HOME/.netrc"; empty when HOME is not set.
std::string DefaultNetrcPath();

}  // namespace orv::cli
