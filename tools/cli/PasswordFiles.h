#pragma once
// The files of `orvandel-cli set-password`: the new password read from a file that only its
// owner may read (the netrc file's rules) or from standard input, and the new netrc file that
// --generate writes: created 0600 and never over an existing file, whole or not at all.
//
// No text here ever quotes a password.

#include <istream>
#include <string>
#include <vector>

namespace orv::cli {

// The new password: the first line of `path` (without its line end), or with `path` "-" one
// line of `in` (echo off while a terminal types it, after a prompt on `prompt_to`). False
// with `error` when the file is refused (another user's, readable by group or others, not a
// regular file, larger than 4 KiB), cannot be read, or the password is not acceptable
// (AcceptablePassword: empty, too long, a control character).
bool ReadNewPassword(const std::string& path, std::istream& in, bool terminal, std::ostream& prompt_to,
                     std::string& password, std::string& error);

// Whether a new netrc file may be made at `path`: false with `error` when something is there
// already (any kind of file, a dangling link too) or its folder is missing.
bool NewNetrcPathFree(const std::string& path, std::string& error);

struct NetrcLine {
  std::string machine;  // a MAC address (or the camera's address when it has none)
  std::string login;
  std::string password;
  std::string comment;  // written as a "# ..." line before the entry; empty: none
};

// The text of a netrc file of `lines`, values quoted where a blank, a quote, a backslash or a
// leading '#' needs it (as Netrc.h reads them back).
std::string NetrcText(const std::vector<NetrcLine>& lines, const std::string& heading);

// Writes `text` as a new file at `path`, mode 0600: first a temporary file beside it
// (O_EXCL), synced, then linked to `path`, which fails if anything has appeared there since
// (never replaced), then the temporary name removed. False with `error`; nothing is left
// behind then.
bool WriteNewPrivateFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace orv::cli
