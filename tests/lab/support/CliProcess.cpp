#include "CliProcess.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace orv::lab {

const char* TestStateDirectory() {
  // Set before main for every test program (tests/support/PrivateState.cpp).
  const char* dir = std::getenv("ORVANDEL_STATE_DIR");
  return dir ? dir : "";
}

CliRun RunCli(const std::vector<std::string>& args, const std::string* input) {
  using Clock = std::chrono::steady_clock;
  CliRun run;
  int o[2], e[2], i[2] = {-1, -1};
  if (pipe(o) != 0 || pipe(e) != 0) return run;
  // The input is small: it fits the pipe whole, written before the child starts.
  if (input && (pipe(i) != 0 || write(i[1], input->data(), input->size()) != static_cast<ssize_t>(input->size())))
    return run;
  if (input) close(i[1]);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    if (input) dup2(i[0], 0);
    std::vector<char*> argv{const_cast<char*>(ORVANDEL_CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(126);
  }
  close(o[1]);
  close(e[1]);
  if (input) close(i[0]);
  // Both pipes at once, so that a full one cannot stall the child.
  pollfd fds[2] = {{o[0], POLLIN, 0}, {e[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  int open_count = 2;
  while (open_count > 0 && ::poll(fds, 2, -1) > 0) {
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !fds[k].revents) continue;
      char buf[65536];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        texts[k]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.max_rss_kb = usage.ru_maxrss;
  return run;
}

}  // namespace orv::lab
