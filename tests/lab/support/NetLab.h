#pragma once
// Camera networks for the lab tests, built around the test process (the "PC").
//
// EnterPrivateNetwork() moves the calling process (call it from the main thread before any
// other thread starts) into a network namespace of its own, with only lo up, so that test
// programs running side by side never see each other's adapters. NetLab then adds camera
// networks: for each, a named namespace holding the simulator, joined to the PC by a veth
// pair. The camera namespace serves every address of the network's subnet locally (a local
// route), so a camera may sit at, or move to, any address of the subnet without `ip addr`.
// On the link each camera's address has the camera's own MAC, as on a real network: the
// simulator answers ARP there (--link), and the namespace takes the frames sent to any MAC as
// its own (promiscuous, with a netdev ingress rule, table netdev lab, that rewrites their
// destination to the interface's MAC). The namespace knows the PC's MAC without asking and
// asks from its own address only (arp_announce 2), so no ARP request of it ever gives the PC
// the interface's MAC for a camera's address. Every other address of the subnet has the
// interface's MAC, as before.
//
// Everything is removed in the destructor, also when a test fails: the simulators are
// stopped, the veth pairs and the namespaces deleted. Names are unique per run
// (ORVANDEL_LAB_PREFIX), per process (the pid) and per network (a counter).
//
// One thread: a NetLab is used by the thread that made it.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv::lab {

// Runs a program with `argv` (no shell); its exit status, or -1 when it could not run.
// With `output` the program's stdout is captured; otherwise it is discarded. With
// `stderr_path` its stderr goes to that file; otherwise to the test's own.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::string& stderr_path = {});

// Starts `args` (no shell) with stdout to `stdout_fd` (or /dev/null when -1) and stderr to
// the file `stderr_path` (or the test's own when empty); the child's pid, or -1. The child
// is killed when the thread that started it ends: a test that dies leaves no simulator, X
// server or window manager running, which would also hold ctest's output pipe open and
// keep ctest waiting for them until its time-out. Start children from the test's main
// thread (or one that outlives them).
pid_t SpawnChild(const std::vector<std::string>& args, int stdout_fd = -1, const std::string& stderr_path = {});

// unshare(CLONE_NEWNET) and lo up, once per process. False with `error` set.
bool EnterPrivateNetwork(std::string* error);

// The MAC of interface `ifname` ("aa:bb:..."), in namespace `ns` (empty: the caller's);
// empty when there is none.
std::string LinkMac(const std::string& ns, const std::string& ifname);

// Addresses of the form "10.61.N.H".
std::string SubnetAddress(int network, int host);

class NetLab {
 public:
  struct Network {
    std::string ns;           // the camera namespace
    std::string pc_if;        // the PC end of the veth, in the test's namespace
    std::string cam_if;       // its camera end, in the camera namespace
    std::string pc_address;   // the PC adapter's address
    std::string cam_address;  // the camera namespace's own address on the link
    std::string pc_mac;       // the MAC of pc_if
    std::string cam_mac;      // the MAC of cam_if: every address of the subnet without a camera
    std::string log_path;     // the simulator's request log
    pid_t camsim = -1;
    std::vector<pid_t> others;  // programs started by StartInCameraNamespace
  };

  NetLab();
  ~NetLab();
  NetLab(const NetLab&) = delete;
  NetLab& operator=(const NetLab&) = delete;

  // A camera network with the PC at `pc_address`/`prefix` and the camera namespace at
  // `cam_address`. nullptr with `error` set. Enters the private network first.
  Network* AddNetwork(const std::string& pc_address, const std::string& cam_address, int prefix, std::string* error);
  // Starts the simulator in the network's namespace with `args` (plus its log, and cam_if as
  // its link) and waits for its ready line.
  bool StartCamsim(Network& net, const std::vector<std::string>& args, std::string* error,
                   int ready_timeout_ms = 30000);
  void StopCamsim(Network& net);
  // Runs `argv` inside the camera namespace (ip netns exec).
  int RunInCameraNamespace(const Network& net, const std::vector<std::string>& argv);
  // Starts `argv` inside the camera namespace and leaves it running (output discarded); it
  // is stopped (SIGTERM, then SIGKILL) when the network is removed. False when it could not
  // be started.
  bool StartInCameraNamespace(Network& net, const std::vector<std::string>& argv);

  // A file in the lab's own temporary folder (removed with the lab).
  std::string TempPath(const std::string& name) const;

 private:
  std::string Unique(char role);
  void Remove(Network& net);

  std::string prefix_;
  std::string temp_dir_;
  int counter_ = 0;
  std::vector<std::unique_ptr<Network>> networks_;
};

// The simulator's log.
std::string ReadFileText(const std::string& path);
// Lines of the log that begin with `prefix`.
std::vector<std::string> LogLines(const std::string& log_path, std::string_view prefix);
// Polls the log until it holds at least `count` lines beginning with `prefix`.
bool WaitForLogLines(const std::string& log_path, std::string_view prefix, size_t count, int timeout_ms);
// The value of "key=" in a log line (up to the next space; the head runs to the end).
std::string LogField(const std::string& line, const std::string& key);
// FNV-1a 64 of `bytes` as 16 hex digits, as the simulator logs request bodies.
std::string Fnv1a64Hex(std::string_view bytes);

}  // namespace orv::lab
