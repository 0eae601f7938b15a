#pragma once
// Whether the tool writes to a terminal, and how wide it is.

#include <cstddef>

namespace orv::cli {

// True when `fd` is a terminal.
bool IsTerminal(int fd);

// The width of the terminal on `fd` (TIOCGWINSZ); when it does not tell (not a terminal, or
// a width of 0), the COLUMNS environment variable (a number from 1 to 9999); else 80.
size_t TerminalColumns(int fd);

}  // namespace orv::cli
