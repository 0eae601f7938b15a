#pragma once
// The command-line tool's help texts and exit statuses, one place for both, so that the
// usage that --help prints and the statuses the commands return cannot drift apart.

#include <ostream>
#include <string>

namespace orv::cli {

// Every exit status of orvandel-cli.
enum ExitStatus : int {
  kExitOk = 0,           // done: every selected camera succeeded, the rule is in place, the lists are equal
  kExitFailed = 1,       // done, but a camera's command failed, the firewall rule is not in place, the lists differ
  kExitUsage = 2,        // nothing done: a usage error, an unmatched --select item, or no confirmation
  kExitNoFirewall = 3,   // firewall: no host firewall (neither firewalld running nor ufw enabled)
  kExitNoDiscovery = 4,  // nothing done: the discovery or the command threads could not run
};

// The overview: every command's synopsis and the exit statuses.
void PrintUsage(std::ostream& out);
// One command's usage (its options and the exit statuses); false for an unknown command.
bool PrintCommandUsage(const std::string& command, std::ostream& out);
// True when `args` (the words after the command) ask for help: --help or -h.
bool AsksForHelp(const std::string& arg);

}  // namespace orv::cli
