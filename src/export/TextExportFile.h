#pragma once
// The text export file: the list's headers and rows as tab-separated UTF-8 text with CR LF
// line ends and an empty last line (see TsvWriter.h); a cell that a spreadsheet would run
// as a formula is written as text. The save dialog and the boxes around it belong to the
// windows (ui/TextExportCommand.h).

#include <ostream>
#include <string>
#include <vector>

namespace orv {

// The file's bytes on `out`. The command-line tool's --tsv writes its list with this too, so
// that its output and the app's file are the same text, guarded the same way.
void WriteTextExport(std::ostream& out, const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::string>>& rows);

// Writes the file at the full `path`, creating it or replacing its content. False when the
// file cannot be opened or the writing fails (a full disk, say), with the system's reason in
// `error` when given; nothing is created when it cannot be opened, and a file whose writing
// failed is removed, so no partial list is left behind.
bool WriteTextExportFile(const std::string& path, const std::vector<std::string>& headers,
                         const std::vector<std::vector<std::string>>& rows, std::string* error = nullptr);

// Writes `bytes` as the whole file at `path`, as WriteTextExportFile does (a regular file
// only, opened without blocking; a file whose writing failed is removed).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Writes `bytes` as a new file beside `path` and renames it over `path` once it is whole, so
// that `path` holds either its old content or all of the new, never part of it. An existing
// name must be a regular file (a symbolic link's target is replaced, the link stays), whose
// mode the new file keeps; a new file is made 0666 less the umask, as any file the user
// saves. False with the system's reason in `error` when given; nothing is left behind then.
bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace orv
