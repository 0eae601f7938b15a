#pragma once
// orvandel-cli run as a separate process, as a user runs it, for the lab tests.

#include <string>
#include <vector>

namespace orv::lab {

struct CliRun {
  int status = -1;  // the exit status; -1 when it did not exit normally (or could not start)
  std::string out, err;
  long long elapsed_ms = 0;
  long max_rss_kb = 0;  // the process's peak resident memory
};

// Runs the CLI with `args` and waits for it; stdout and stderr captured, with its time and
// peak memory.
CliRun RunCli(const std::vector<std::string>& args);

}  // namespace orv::lab
