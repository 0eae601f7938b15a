#pragma once
// orvandel-cli run on a terminal (a pseudo-terminal), as a person at a terminal runs it, for
// the lab tests: the terminal's width, stdout on the terminal or into a pipe, an answer
// typed at the confirmation.
//
// One thread: the caller's; it blocks until the tool has exited (or its time is up).

#include <string>
#include <vector>

namespace orv::lab {

struct TerminalSetup {
  unsigned short columns = 0;    // the width the terminal tells (TIOCGWINSZ); 0: it tells none
  bool stdout_to_pipe = false;   // stdout into a pipe; stdin and stderr stay on the terminal
  std::string answer;            // typed once the screen asks "[y/N] "; empty: nothing is typed
  std::vector<std::string> env;  // NAME=value, set for the tool
  int limit_s = 90;              // the tool is killed when it runs longer (status -1)
};

struct TerminalRun {
  int status = -1;     // the exit status; -1 when it did not exit normally
  std::string screen;  // everything the terminal received, as it received it (\n as \r\n)
  std::string out;     // stdout, when it went into a pipe
};

TerminalRun RunCliOnTerminal(const std::vector<std::string>& args, const TerminalSetup& setup = {});

}  // namespace orv::lab
