#pragma once
// Where Orvandel keeps what it learns between runs, and how those files are written. No
// secret ever goes into them: the authentication schemes cameras asked for, the keys of
// pinned HTTPS cameras, the log of changes made to cameras.
//
// The folder is $XDG_STATE_HOME/orvandel, or ~/.local/state/orvandel when XDG_STATE_HOME is
// unset or not absolute (the XDG Base Directory rules); ORVANDEL_STATE_DIR replaces it
// whole (tests, a scripted run that keeps its own state). It is made 0700 when missing;
// its files are 0600.
//
// Threads: the functions touch no shared state of the process; two processes (or threads)
// writing one file at once are kept apart by ReplaceStateFile's rename (the last writer wins,
// no reader ever sees half a file) and by AppendStateLine's O_APPEND (lines never interleave).

#include <string>
#include <string_view>

namespace orv {

// The state folder's path (made or not); empty when neither the environment nor HOME names
// one.
std::string StateDirectory();
// Makes the state folder (and its parents) when missing, 0700. False with `error` set when
// it cannot be made or is not a folder.
bool EnsureStateDirectory(std::string& error);
// `name` inside the state folder.
std::string StateFilePath(std::string_view name);

// The whole text of `path`, at most `max_bytes`; false when it cannot be read or is larger
// (then `text` is empty). A missing file reads as empty and true.
bool ReadSmallFile(const std::string& path, size_t max_bytes, std::string& text, std::string& error);
// Writes `text` to `path` as a new file (0600) that replaces the old one whole, or leaves the
// old one untouched on any failure.
bool ReplaceStateFile(const std::string& path, std::string_view text, std::string& error);
// Appends `line` (which must end in '\n') to `path` in one write, creating it 0600.
bool AppendStateLine(const std::string& path, std::string_view line, std::string& error);

}  // namespace orv
