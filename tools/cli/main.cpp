// orvandel-cli: camera discovery and device commands from a terminal or a script.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "DeviceCommand.h"
#include "Diff.h"
#include "Discover.h"
#include "ForgetCertificate.h"
#include "LogCommand.h"
#include "SnapshotCommand.h"
#include "Usage.h"
#include "net/ConnectSweep.h"
#ifdef ORVANDEL_HAVE_FIREWALL
#include "FirewallCommand.h"
#endif

int main(int argc, char** argv) {
  using namespace orv::cli;
  // Range scans hold thousands of connects at once; this program never calls select().
  orv::ConnectSweep::RaiseDescriptorLimit();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  if (AsksForHelp(args[0])) {
    PrintUsage(std::cout);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "orvandel-cli " << ORVANDEL_CLI_VERSION << "\n";
    return kExitOk;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "help") {
    if (!args.empty() && AsksForHelp(args[0])) args[0] = "help";
    if (args.empty()) {
      PrintUsage(std::cout);
      return kExitOk;
    }
    if (args.size() == 1 && PrintCommandUsage(args[0], std::cout)) return kExitOk;
    std::cerr << "orvandel-cli: no such command: " << args[0] << "\n";
    return kExitUsage;
  }
  // COMMAND --help anywhere among the command's words: that command's usage, nothing run.
  for (const std::string& a : args) {
    if (!AsksForHelp(a)) continue;
    if (PrintCommandUsage(command, std::cout)) return kExitOk;
    break;
  }
  if (command == "discover") return DiscoverMain(args, std::cout, std::cerr);
  if (command == "forget-certificate") return ForgetCertificateMain(args, std::cout, std::cerr);
  if (command == "log") return LogMain(args, std::cout, std::cerr);
  if (command == "diff") return DiffMain(args, std::cout, std::cerr);
  if (command == "snapshot") return SnapshotMain(args, std::cin, std::cout, std::cerr);
  if (IsDeviceCommand(command))
    return DeviceCommandMain(command, args, std::cin, std::cout, std::cerr, ::isatty(0) == 1);
#ifdef ORVANDEL_HAVE_FIREWALL
  if (command == "firewall") return FirewallMain(args, std::cout, std::cerr);
#endif
  std::cerr << "orvandel-cli: unknown command: " << command << "\n";
  PrintUsage(std::cerr);
  return kExitUsage;
}
