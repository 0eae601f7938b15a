// orvandel-cli: camera discovery and device commands from a terminal or a script.
#include <iostream>
#include <string>
#include <vector>

#include "Discover.h"
#ifdef ORVANDEL_HAVE_FIREWALL
#include "FirewallCommand.h"
#endif

namespace {

void PrintUsage(std::ostream& out) {
  out << "usage: orvandel-cli discover [--full] [--retry N] [--range FROM-TO] [--tsv|--json]\n";
#ifdef ORVANDEL_HAVE_FIREWALL
  out << "       orvandel-cli firewall [--check]\n";
#endif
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
#ifdef ORVANDEL_HAVE_FIREWALL
  if (command == "firewall") return orv::cli::FirewallMain(args, std::cout, std::cerr);
#endif
  std::cerr << "orvandel-cli: unknown command: " << command << "\n";
  PrintUsage(std::cerr);
  return 2;
}
