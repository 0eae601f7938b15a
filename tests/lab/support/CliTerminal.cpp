#include "CliTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace orv::lab {

TerminalRun RunCliOnTerminal(const std::vector<std::string>& args, const TerminalSetup& setup) {
  TerminalRun run;
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = setup.columns;
  size.ws_row = setup.columns ? 24 : 0;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  int out_pipe[2] = {-1, -1};
  if (setup.stdout_to_pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  std::vector<char*> argv{const_cast<char*>(ORVANDEL_CLI_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // its own session, with the terminal as its controlling terminal
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(setup.stdout_to_pipe ? out_pipe[1] : slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    ::close(slave);
    ::unsetenv("COLUMNS");  // only what the test gives
    for (const std::string& e : setup.env) ::putenv(const_cast<char*>(e.c_str()));
    ::execv(argv[0], argv.data());
    ::_exit(126);
  }
  ::close(slave);
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.limit_s);
  pollfd fds[2] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&run.screen, &run.out};
  bool answered = setup.answer.empty();
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    if (::poll(fds, 2, 200) < 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !fds[k].revents) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        texts[k]->append(buf, static_cast<size_t>(n));
      } else {  // EOF, or EIO once the tool's last hold on the terminal is gone
        ::close(fds[k].fd);
        fds[k].fd = -1;
      }
    }
    if (!answered && run.screen.find("[y/N] ") != std::string::npos) {
      const std::string line = setup.answer + "\n";
      answered = ::write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace orv::lab
