// orvandel-cli: camera discovery and device commands from a terminal or a script.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "DeviceCommand.h"
#include "Discover.h"
#ifdef ORVANDEL_HAVE_FIREWALL
#include "FirewallCommand.h"
#endif

namespace {

void PrintUsage(std::ostream& out) {
  out << "usage: orvandel-cli discover [--full] [--retry N] [--range FROM-TO] [--tsv|--json]\n"
         "                            [--netrc | --netrc-file FILE]\n"
         "       orvandel-cli COMMAND [discovery options] --select all|ADDR[,ADDR...] [--yes]\n";
#ifdef ORVANDEL_HAVE_FIREWALL
  out << "       orvandel-cli firewall [--check]\n";
#endif
  out << "COMMAND: reboot | reset | firmware FILE | http PATH\n"
         "         | set-ip --static ADDR --mask MASK --gateway GW | set-ip --dhcp | set-ip --apipa\n"
         "Camera credentials come from ORVANDEL_USER and ORVANDEL_PASSWORD; --netrc (~/.netrc) or\n"
         "--netrc-file FILE adds credentials per camera (\"machine ADDR login USER password PASS\")\n"
         "and a \"default\" entry. The file must be readable by its owner only.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "discover") return orv::cli::DiscoverMain(args, std::cout, std::cerr);
  if (orv::cli::IsDeviceCommand(command))
    return orv::cli::DeviceCommandMain(command, args, std::cin, std::cout, std::cerr, ::isatty(0) == 1);
#ifdef ORVANDEL_HAVE_FIREWALL
  if (command == "firewall") return orv::cli::FirewallMain(args, std::cout, std::cerr);
#endif
  std::cerr << "orvandel-cli: unknown command: " << command << "\n";
  PrintUsage(std::cerr);
  return 2;
}
