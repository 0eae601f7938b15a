// orvandel-camsim: simulated IP cameras for Orvandel's tests, benchmarks and demos.
// Answers discovery and set-IP datagrams on UDP port 4079 and serves each camera's web
// server, all from one event loop. It serves wherever it is started: run it only inside a
// network namespace of its own (scripts/lab.sh, the test lab).
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "SimCamera.h"
#include "Simulator.h"
#include "model/DeviceCredentials.h"

namespace {

void PrintHelp(std::ostream& out) {
  out << R"(usage: orvandel-camsim [options]
Simulates IP cameras: discovery and set-IP datagrams on UDP port 4079, and a web server per
camera on its address and HTTP port. Run it inside a network namespace of its own only.

Cameras (in the order given; at least one):
  --file PATH            one camera per line (key=value fields, see below; # comments)
  --camera FIELDS        one camera, e.g. --camera "name=Gate model=OV-2100 mac=02:00:00:00:00:01
                         ip=10.61.1.10 mask=255.255.255.0 gw=10.61.1.1"
  --generate N           N cameras with distinct names, serials, MACs and consecutive addresses
  --base A.B.C.D         first address of --generate (default 10.50.0.10)
  --mask A.B.C.D         mask of --generate (default 255.255.255.0)
  --gateway A.B.C.D      gateway of --generate (default: first address of the subnet + 1)
  --all FIELDS           fields applied to every camera afterwards (e.g. --all "delay=50 dup=1")
Other options:
  --user NAME            default credentials checked by the web servers (also the environment
  --password TEXT        variables ORVANDEL_USER and ORVANDEL_PASSWORD; prefer those: the
                         command line is visible to others). Default: Orvandel's own default
                         device credentials, so a lab answers the app as it comes.
  --log FILE             append one line per datagram and HTTP request received (credentials
                         are never written)
  --udp-port N           datagram port (default 4079)
  --seed N               seed of the reply jitter
  --link IFNAME          answer ARP on IFNAME (the namespace's end of the cameras' link) with
                         each camera's own MAC for its current address, and with IFNAME's MAC
                         for any other address the namespace holds (two cameras on one
                         address: the first; an impostor: IFNAME's MAC). A camera that moves or
                         comes back from a reboot sends a gratuitous ARP. The kernel's own ARP
                         answers there are off (arp_ignore 8) until the simulator ends
  --link-silent          with --link: answer ARP for the cameras' addresses only, so that an
                         address no camera holds stays silent, as on a network with room
  --dump                 print the cameras as description lines (no password) and exit
  --help                 this text
On start it prints "ready ..." on stdout once every socket is bound; SIGTERM or SIGINT ends it.

Log lines: "discovery from=IP:PORT", "setip from=IP:PORT mac=.. type=N ip=.. mask=.. gw=..
zero=yes|no answer=ack|wrongtype|silent|down|impostor|no-camera", "datagram from=.. size=N hex=..",
"http camera=IP:PORT from=IP:PORT method=M target=T auth=ok|bad|none|stale|wrong-scheme
scheme=Basic|Digest|none body=N fnv=HEX head=..."
(body: bytes received; fnv: FNV-1a 64 of the body; head: the request head, escaped),
"http-abort ...", "moved mac=.. from=IP to=IP", "down mac=.. for=reboot|move ms=N [back=no]",
"up mac=.. ip=IP", "stop".

Set-IP and the CGI address change: static moves the camera to the new address (its replies
and its web server follow); DHCP and APIPA only change the addressing flags, the camera keeps
its address (there is no DHCP server). A factory reset restores the settings given at start
(at default_ip when given). Reboots, uploads and resets (HTTP or ONVIF): see reboot=, back=,
fw_update= below.

)" << camsim::CameraKeysHelp();
}

bool ReadFile(const std::string& path, std::vector<camsim::SimCamera>& cameras, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    camsim::SimCamera camera;
    if (!camsim::ApplyCameraFields(line, camera, error)) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
    cameras.push_back(std::move(camera));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  camsim::SimulatorOptions options;
  std::vector<std::string> all_fields;
  bool dump = false;
  int generate = 0;
  uint32_t base = 0, mask = 0xFFFFFF00, gateway = 0;
  bool gateway_given = false;
  camsim::ParseAddress("10.50.0.10", base);
  if (const char* u = std::getenv("ORVANDEL_USER"))
    options.user = u;
  else
    options.user = orv::DefaultDeviceCredentials().user;
  if (const char* p = std::getenv("ORVANDEL_PASSWORD"))
    options.password = p;
  else
    options.password = orv::DefaultDeviceCredentials().password;

  auto fail = [](const std::string& message) {
    std::cerr << "orvandel-camsim: " << message << "\n";
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v, error;
    if (a == "--link-silent") {
      options.link_silent = true;
    } else if (a == "--help" || a == "-h") {
      PrintHelp(std::cout);
      return 0;
    } else if (a == "--dump") {
      dump = true;
    } else if (!value(v)) {
      return fail("unknown option or missing value: " + a);
    } else if (a == "--file") {
      if (!ReadFile(v, options.cameras, error)) return fail(error);
    } else if (a == "--camera") {
      camsim::SimCamera camera;
      if (!camsim::ApplyCameraFields(v, camera, error)) return fail(error);
      options.cameras.push_back(std::move(camera));
    } else if (a == "--generate") {
      generate = std::atoi(v.c_str());
      if (generate < 1 || generate > 1000000) return fail("--generate takes a count from 1");
    } else if (a == "--base") {
      if (!camsim::ParseAddress(v, base)) return fail("bad --base");
    } else if (a == "--mask") {
      if (!camsim::ParseAddress(v, mask)) return fail("bad --mask");
    } else if (a == "--gateway") {
      if (!camsim::ParseAddress(v, gateway)) return fail("bad --gateway");
      gateway_given = true;
    } else if (a == "--all") {
      all_fields.push_back(v);
    } else if (a == "--user") {
      options.user = v;
    } else if (a == "--password") {
      options.password = v;
    } else if (a == "--log") {
      options.log_path = v;
    } else if (a == "--udp-port") {
      const int port = std::atoi(v.c_str());
      if (port < 1 || port > 65535) return fail("bad --udp-port");
      options.udp_port = static_cast<uint16_t>(port);
    } else if (a == "--link") {
      if (v.empty() || v.size() >= 16) return fail("bad --link");
      options.link_interface = v;
    } else if (a == "--seed") {
      options.seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    } else {
      return fail("unknown option: " + a);
    }
  }
  if (generate > 0) {
    if (!gateway_given) gateway = (base & mask) + 1;
    auto generated = camsim::GenerateCameras(generate, base, mask, gateway);
    options.cameras.insert(options.cameras.end(), generated.begin(), generated.end());
  }
  for (auto& camera : options.cameras)
    for (const std::string& fields : all_fields) {
      std::string error;
      if (!camsim::ApplyCameraFields(fields, camera, error)) return fail(error);
    }
  if (options.cameras.empty()) return fail("no camera given (see --help)");
  if (dump) {
    for (const auto& camera : options.cameras) std::cout << camsim::FormatCameraLine(camera) << "\n";
    return 0;
  }

  // Thousands of cameras mean thousands of open connections at once.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  camsim::Simulator simulator(std::move(options));
  std::string error;
  if (!simulator.Open(error)) return fail(error);
  std::cout << simulator.ReadyLine() << std::endl;
  return simulator.Run();
}
