#include "Usage.h"

namespace orv::cli {
namespace {

const char kExitStatuses[] =
    "Exit status:\n"
    "  0  done: every selected camera succeeded (firewall: the rule is in place; diff: the\n"
    "     lists are equal)\n"
    "  1  done, but a camera's command failed, refused the credentials, was not verified\n"
    "     by its check or was not started (firewall: the rule is not in place; diff: the lists\n"
    "     differ; log: the change log or a line of it cannot be read)\n"
    "  2  nothing done: a usage error, a --select item that matches no camera or more than one,\n"
    "     no confirmation, or a file that cannot be read or used\n"
    "  3  firewall: no host firewall (neither firewalld running nor ufw enabled)\n"
    "  4  nothing done: the discovery or the command threads could not run\n";

const char kDiscoveryOptions[] =
    "Discovery options:\n"
    "  --full            also ask every camera for its firmware version and date over HTTP\n"
    "  --retry N         broadcast passes, 1 to 99 (with --range: attempts per address)\n"
    "  --protocol P      broadcast (the cameras' own), onvif (WS-Discovery) or all (default)\n"
    "  --range FROM-TO[:PORT,...]\n"
    "                    probe the addresses FROM to TO over HTTP instead of broadcasting, on\n"
    "                    the ports given (default 80; https:PORT for HTTPS, https alone for\n"
    "                    443); a camera keeps the port it answered on, HTTPS or not\n"
    "  --https           try HTTPS on port 443 first, and the camera's HTTP port only when 443\n"
    "                    accepts no connection (never after a TLS failure or a changed key)\n"
    "  --allow-basic     send the password to cameras that accept only Basic authentication\n"
    "                    over plain HTTP, where anyone on the network can read it; without it\n"
    "                    they get no password and read \"Basic refused\" (Digest and HTTPS\n"
    "                    need no such word)\n"
    "  --netrc           read camera credentials from ~/.netrc\n"
    "  --netrc-file FILE read camera credentials from FILE (\"machine ADDR login USER password\n"
    "                    PASS\" lines and a \"default\" entry, # starts a comment); ADDR is a\n"
    "                    MAC address (with : or -, any case) or a dotted IPv4 address without\n"
    "                    leading zeros; the file must be a regular file readable by its owner only\n";

const char kSelectOptions[] =
    "  --select ITEMS    all, or a comma-separated list of IP addresses, MAC addresses and\n"
    "                    serial numbers, each matched exactly; an item that matches no\n"
    "                    camera, or more than one, is reported and nothing is done\n"
    "  --select @FILE    the items of FILE, one per line (blank lines and lines starting with\n"
    "                    # are skipped); @- reads them from stdin, and then needs --yes\n"
    "  --yes             act without asking (required when stdin is not a terminal)\n"
    "  --verify, --no-verify\n"
    "                    after reboot, reset, firmware, set-ip and set-time, check that the\n"
    "                    change happened (back after a reboot, found at the new address, the\n"
    "                    new firmware version, the clock read back) and print the check as a\n"
    "                    third column; a camera seen only where the command did not put it\n"
    "                    reads \"found at ADDR, not verified\"; default: on when stdin and stdout are a terminal,\n"
    "                    off otherwise\n"
    "  --check-limit S   how long a check waits for a camera, in seconds (default 300)\n"
    "  --json            the results as a JSON array, one object per camera with the same\n"
    "                    members: ip (as selected), result, check and outcome (\"\" without a\n"
    "                    check), address (where the check found it, else ip), mac (\"\" when\n"
    "                    not known), reason (why it did not do as asked; \"\" when it did) and\n"
    "                    changed (true when the camera took the change)\n"
    "  --dry-run         discover, select and judge everything as a real run would, then print\n"
    "                    what each camera would get (protocol, URL or datagram, parameters;\n"
    "                    with --json an array of ip, mac, action, protocol, transport, url,\n"
    "                    parameters, send and reason) and send nothing; asks nothing\n"
    "Without --yes the tool lists the selected cameras (for set-ip and set-time: what each\n"
    "one gets) and asks. Each camera's line is printed as soon as its result and check are known: on a\n"
    "terminal in the order the cameras finish; into a pipe or a file, and with --json, in\n"
    "the order of the selection (by address). A firmware upload prints each camera's\n"
    "percentage on stderr; on a terminal stderr also tells what the checks wait for\n"
    "(\"waiting for 2 cameras to come back, 41 s\").\n"
    "Every address typed in an option is four numbers 0 to 255 without leading zeros; one\n"
    "such as 192.168.0.300 is refused, and a --select item of digits and at least three dots\n"
    "is taken for an address, never for a serial number.\n";

struct CommandHelp {
  const char* name;
  const char* synopsis;
  const char* text;
  bool discovery;  // takes the discovery options
  bool select;     // takes --select and --yes
};

constexpr CommandHelp kCommands[] = {
    {"discover", "discover [DISCOVERY OPTIONS] [--wide | --tsv | --json] [--inventory FILE]",
     "Finds the cameras and prints them sorted by IP address: an aligned table, the text\n"
     "export's tab-separated lines (--tsv) or a JSON array (--json). Progress goes to stderr.\n"
     "  --inventory FILE  also writes this site's inventory to FILE (whole, or not at all): one\n"
     "                    JSON object with format \"orvandel-inventory\", version 1, host (this\n"
     "                    computer's name), collected (UTC, RFC 3339), adapters (name, address,\n"
     "                    mask) and cameras (the array --json prints); - writes it to stdout in\n"
     "                    place of the list\n"
     "On a terminal the table fits its width (or COLUMNS when the terminal does not tell):\n"
     "step by step until it fits, Clock, Cmd Result, Firmware UpdateTime, Found By, Http Port,\n"
     "IP Mode, Firmware Ver and Serial No are left out in that order, then Model is\n"
     "shortened (to 12 columns at the least, ending in an ellipsis) and then left out, then\n"
     "Name is shortened (to 8 columns at the least). IP, Name and MAC Address always stay.\n"
     "--wide shows every column; into a pipe or a file, and with --tsv and --json, nothing\n"
     "is ever left out.\n"
     "The table shows the control characters of camera text, bidirectional ones (U+202E)\n"
     "included, as \\xHH; --tsv, like the text export, writes a cell that a spreadsheet would\n"
     "run as a formula (=, +, - or @ first) with a leading ' so that it stays text.\n",
     true, false},
    {"reboot", "reboot [DISCOVERY OPTIONS] --select ITEMS [--yes]", "Reboots the selected cameras.\n", true, true},
    {"reset", "reset [DISCOVERY OPTIONS] --select ITEMS [--yes]",
     "Resets the selected cameras to their factory defaults.\n", true, true},
    {"firmware",
     "firmware FILE [DISCOVERY OPTIONS] --select ITEMS [--max-parallel N]\n"
     "              [--stop-after-failures K] [--yes]",
     "Uploads the firmware image FILE to every selected camera. Before anything is sent it\n"
     "prints the image's size in bytes and its SHA-256.\n"
     "  --max-parallel N  at most N uploads at a time, the next starting as one ends, in the\n"
     "                    order of the selection (default: all at once)\n"
     "  --stop-after-failures K\n"
     "                    once K cameras have failed (the upload failed, or with --verify the\n"
     "                    camera did not report the new firmware), no new upload starts; those\n"
     "                    under way finish, and the rest read \"not started\" (default: never)\n",
     true, true},
    {"set-ip",
     "set-ip (--static ADDR --mask MASK --gateway GW | --dhcp | --apipa) [DISCOVERY OPTIONS]\n"
     "              --select ITEMS [--yes]\n"
     "       orvandel-cli set-ip --plan FILE.csv [DISCOVERY OPTIONS] [--yes]",
     "Changes the IP settings of the selected cameras. With --static the k-th selected camera\n"
     "(in address order) gets ADDR + k; a mask that is not contiguous, an address or gateway\n"
     "that cannot be one (network, broadcast, multicast, loopback, 0) and a gateway outside\n"
     "the addresses' subnet are refused before anything is sent.\n"
     "  --plan FILE.csv   each camera its own settings, from a CSV file whose header names\n"
     "                    mac or serial, then address (or dhcp in it), mask and gateway; a file\n"
     "                    that breaks its rules is refused with its line. Every row is judged\n"
     "                    and printed before anything is sent: camera not found or claimed by\n"
     "                    several devices, the address twice in the plan, held by another\n"
     "                    listed camera, answering on the network (asked with one datagram and\n"
     "                    the kernel's neighbour table), outside the subnet of the camera's\n"
     "                    adapter, settings that cannot be. A plan with any fault sends nothing\n"
     "                    (exit 2): remove those rows and run again.\n",
     true, true},
    {"http", "http PATH [DISCOVERY OPTIONS] --select ITEMS [--yes]",
     "Sends GET PATH to every selected camera and prints their answers.\n", true, true},
    {"set-password",
     "set-password --user NAME (--new-password-file FILE | --generate --new-netrc FILE)\n"
     "              [DISCOVERY OPTIONS] --select ITEMS [--yes]",
     "Gives the camera account NAME a new password on every selected camera (PSIA\n"
     "Security/AAA/users, or ONVIF SetUser), then logs in with it: a camera reads Success\n"
     "only once that login worked, \"kept the old password\" when it acknowledged the change\n"
     "but still takes only the old one, Fail when it refused. The requests go as the account\n"
     "the camera has now (--netrc-file, which is never changed).\n"
     "  --user NAME       the account whose password changes (one of the camera's users)\n"
     "  --new-password-file FILE\n"
     "                    one new password for all, the first line of FILE (a regular file of\n"
     "                    yours that only you may read, as for --netrc-file; - reads one line\n"
     "                    from standard input, typed unseen on a terminal)\n"
     "  --generate        a strong password of its own for each camera (20 letters and digits\n"
     "                    from libcrypto's random bytes, none that reads like another)\n"
     "  --new-netrc FILE  with --generate: a new netrc file (0600, refused if FILE exists),\n"
     "                    written after the batch: \"machine MAC login NAME password NEW\" for\n"
     "                    each camera that took its password, the camera's old account (after\n"
     "                    a \"# kept the old password\" comment) for the others\n"
     "The new password travels in the request: a camera reached over plain HTTP gets it only\n"
     "with --allow-basic (else nothing is sent, exit 2); over HTTPS no word is needed. A file\n"
     "that others may read, an empty password or an unknown option sends nothing (exit 2).\n"
     "Never on the command line, in a log or in the change log (which records the account).\n",
     true, true},
    {"set-time", "set-time (--ntp SERVER[,SERVER] | --from-pc) [DISCOVERY OPTIONS] --select ITEMS [--yes]",
     "Sets the clock of the selected cameras: --from-pc gives each camera this PC's UTC time as\n"
     "its request is made; --ntp gives them the NTP servers (at most 4, each a dotted IPv4\n"
     "address or a host name of letters, digits, '.' and '-') and the NTP mode. A server name\n"
     "that is not one is refused before anything is sent. The check reads each clock back:\n"
     "within 2 s of this PC's (\"in sync\"), or the NTP mode and servers as given; a camera\n"
     "that accepted the change but kept its old setting reads \"not changed\".\n",
     true, true},
    {"snapshot", "snapshot [DISCOVERY OPTIONS] --select ITEMS --out DIR [--json] [--yes]",
     "Fetches a still picture of every selected camera, to tell which camera is which, and\n"
     "writes it into DIR as MAC.jpg, the MAC with '-' for ':' (00-1A-2B-3C-4D-5E.jpg; the\n"
     "address, ADDR.jpg, for a camera whose MAC is unknown, MAC_ADDR.jpg for a MAC that two\n"
     "devices claim). ONVIF cameras are asked their media service's snapshot URI, the others\n"
     "the PSIA picture (/PSIA/Streaming/channels/1/picture); a camera with neither reads \"no\n"
     "snapshot\". An image is read up to 2 MiB and within 10 s per camera; only a JPEG that\n"
     "starts and ends as one, at most 8192 pixels a side, is written (else the reason: \"not a\n"
     "JPEG image\", \"truncated JPEG image\", \"image too large: WxH pixels\"...). Nothing on\n"
     "the cameras changes: there is nothing to confirm, and nothing goes into the change log.\n"
     "  --select ITEMS    all, or a comma-separated list of IP addresses, MAC addresses and\n"
     "                    serial numbers, each matched exactly (@FILE: one per line)\n"
     "  --out DIR         the folder of the pictures, made 0700 when missing; a symbolic link\n"
     "                    or anything but a folder is refused. Each file (0600) is written\n"
     "                    whole under a temporary name and renamed over MAC.jpg\n"
     "  --json            the results as a JSON array with the device commands' members (ip,\n"
     "                    result, check and outcome \"\", address, mac, reason \"\" when saved,\n"
     "                    changed false) and file (\"\" when none was written)\n"
     "  --yes             accepted, as by the other commands (nothing is asked)\n"
     "One line per camera, in the order of the selection (by address), once all are done:\n"
     "address, MAC and \"saved 00-1A-2B-3C-4D-5E.jpg (12345 bytes)\" or the reason.\n",
     true, false},
    {"log", "log [--since TIME] [--json]",
     "Prints the change log: one line for every change a command made, or tried to make, to a\n"
     "camera (reboot, reset, firmware, set-ip, http, set-time; from this tool and from the\n"
     "windows): the time (UTC), the user, the camera's address and MAC, the action, its\n"
     "result and check, and its parameters (the new address; a firmware image's size and\n"
     "SHA-256; an HTTP command's path without its query; set-time's mode and NTP servers).\n"
     "Never a password. Camera texts are escaped as in discover's table. The log is "
     "$XDG_STATE_HOME/orvandel/changes.log\n"
     "(~/.local/state/orvandel/changes.log; ORVANDEL_STATE_DIR names another folder); where\n"
     "systemd-journald runs, 'journalctl -t orvandel' shows the same changes.\n"
     "  --since TIME      only the changes from TIME on: a date (2027-01-03, from local\n"
     "                    midnight), a date and time (2027-01-03T08:00, \"2027-01-03 08:00:30\";\n"
     "                    local time unless Z or an offset such as +09:00 follows), or a time\n"
     "                    before now (30m, 12h, 2d)\n"
     "  --json            each change as the JSON line the log keeps\n"
     "Without a log (no change made yet) it prints nothing.\n",
     false, false},
    {"diff", "diff OLD.json NEW.json [--json]",
     "Compares two camera lists (discover --json, or an inventory document whose \"cameras\"\n"
     "member is such a list) by MAC: the cameras that are new, gone, moved (another address)\n"
     "or changed (firmware, name, model: old \u2192 new), as a table or, with --json, one JSON\n"
     "object (equal, new, gone, moved, changed, without_mac). A record without a MAC cannot\n"
     "be matched: it is left out, and counted on stderr. A file larger than 64 MiB or with\n"
     "more than 100000 cameras, one that is no such list, or one that lists a MAC twice is\n"
     "refused with its line. Nothing is sent to any camera.\n",
     false, false},
#ifdef ORVANDEL_HAVE_FIREWALL
    {"firewall", "firewall [--check]",
     "Adds or repairs the host-firewall rule that lets the cameras' replies in; with --check\n"
     "only reports whether it is in place.\n",
     false, false},
#endif
    {"forget-certificate", "forget-certificate ITEMS [DISCOVERY OPTIONS]",
     "Removes the pinned HTTPS keys of the cameras named (from the known_cameras file in the\n"
     "state folder), so that the next request to each pins the key it shows then: how a\n"
     "camera's changed key is accepted. ITEMS: MAC addresses (removed by MAC), IP addresses\n"
     "(the keys pinned at that address) and serial numbers (found by a discovery), separated\n"
     "by commas. Prints each key removed; exit 1 when none was.\n",
     true, false},
    {"help", "help [COMMAND]", "Prints the usage of COMMAND, or this overview.\n", false, false},
};

}  // namespace

void PrintUsage(std::ostream& out) {
  out << "usage:";
  bool first = true;
  for (const CommandHelp& c : kCommands) {
    out << (first ? " " : "       ") << "orvandel-cli " << c.synopsis << "\n";
    first = false;
  }
  out << "       orvandel-cli --version\n"
         "ITEMS: all | ADDR|MAC|SERIAL[,...] | @FILE | @-\n"
         "'orvandel-cli COMMAND --help' or 'orvandel-cli help COMMAND' describes one command.\n"
         "Camera credentials come from ORVANDEL_USER and ORVANDEL_PASSWORD; --netrc or\n"
         "--netrc-file FILE adds credentials per camera.\n"
      << kExitStatuses;
}

bool PrintCommandUsage(const std::string& command, std::ostream& out) {
  for (const CommandHelp& c : kCommands) {
    if (command != c.name) continue;
    out << "usage: orvandel-cli " << c.synopsis << "\n" << c.text;
    if (c.discovery) out << kDiscoveryOptions;
    if (c.select) out << kSelectOptions;
    out << kExitStatuses;
    return true;
  }
  return false;
}

bool AsksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace orv::cli
