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

// The folder of what the CLI remembers between runs (ORVANDEL_STATE_DIR) for this test
// process: every test program gets one of its own before main (tests/support/PrivateState.cpp),
// removed when it ends. Every CLI run of one test shares it; no two tests do.
const char* TestStateDirectory();

// Runs the CLI with `args` and waits for it; stdout and stderr captured, with its time and
// peak memory. With `input` its stdin is a pipe holding that text (else the test's own).
CliRun RunCli(const std::vector<std::string>& args, const std::string* input = nullptr);

}  // namespace orv::lab
