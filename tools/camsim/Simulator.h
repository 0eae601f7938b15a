#pragma once
// The simulator: the port-4079 datagram socket (VendorUdp.cpp), WS-Discovery
// (WsDiscovery.cpp), one web server per camera (WebServer.cpp: listeners shared per port, the
// camera chosen by the connection's local address) and the cameras' moves and reboots
// (CameraLifecycle.cpp) and, with a link interface, ARP for the cameras' MACs (LinkArp.cpp),
// all on one EventLoop. One thread for any number of cameras; every
// socket is non-blocking. A request's steps are in HttpExchange, its answer comes from the
// RouteTable, its misbehaviour from the FaultFilter; what the parts share is the cameras'
// state here.

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "EventLoop.h"
#include "FaultFilter.h"
#include "HttpExchange.h"
#include "LinkArp.h"
#include "RouteTable.h"
#include "SimCamera.h"

struct ssl_st;
struct ssl_ctx_st;

namespace camsim {

struct SimulatorOptions {
  std::vector<SimCamera> cameras;
  std::string log_path;  // empty: no log
  std::string user;      // default credentials of cameras without their own
  std::string password;
  uint16_t udp_port = 4079;
  unsigned seed = 1;
  std::string link_interface;  // nonempty: ARP is answered here, with each camera's MAC
  bool link_silent = false;    // ARP answered for the cameras' addresses only
};

class Simulator {
 public:
  explicit Simulator(SimulatorOptions options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds every socket. False with `error` set.
  bool Open(std::string& error);
  // Serves until SIGTERM or SIGINT. Returns the exit code.
  int Run();
  // Text of the ready line: the sockets are bound.
  std::string ReadyLine() const;

 private:
  struct Datagram {
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    int if_index = 0;     // nonzero: send on this interface...
    uint32_t source = 0;  // ...from this address (host order; 0: the interface's)
  };
  // Where a datagram came from: the sender and the interface it arrived on.
  struct Requester {
    sockaddr_in from;
    int if_index;
  };
  struct Listener {
    int fd;
    uint16_t port;
    bool tls = false;  // a camera's HTTPS port
  };
  enum class Phase { kReading, kAnswering, kDraining, kSilent };
  struct Connection {
    int fd = -1;
    uint64_t id = 0;
    int camera = -1;
    std::string local;  // address:port the client reached
    std::string peer;
    Phase phase = Phase::kReading;
    std::string head;
    bool head_done = false;
    size_t content_length = 0;
    size_t body_read = 0;
    uint64_t checksum = 1469598103934665603ULL;
    std::string body;  // the first kMaxKeptBody bytes of the body
    std::string out;
    size_t out_offset = 0;
    bool finish_after_write = false;
    bool endless = false;   // an endless body: refilled whenever it has been sent
    ssl_st* ssl = nullptr;  // over TLS: its session (owned; freed with the connection)
    bool handshake_done = false;
  };

  void Dispatch(uint64_t tag, uint32_t events);

  void OnUdpReadable();
  void FlushUdp();
  void SendDatagram(const sockaddr_in& to, const uint8_t* data, size_t size);
  // Sends camera `index`'s answer to `requester`, by unicast or broadcast as it answers.
  void SendAnswer(size_t index, const Requester& requester, const uint8_t* data, size_t size);
  void SendAnswer(bool by_broadcast, uint32_t source, const Requester& requester, const uint8_t* data, size_t size);
  void AnswerDiscovery(const Requester& requester);
  void SendReplies(size_t camera, Requester requester);
  void HandleSetIp(const Requester& requester, const uint8_t* data, size_t size);
  // WS-Discovery on port 3702 (only when a camera speaks ONVIF).
  bool OpenWsDiscovery(std::string& error);
  void OnWsDiscoveryReadable();

  bool OpenListeners(std::string& error);
  int OpenListener(uint32_t address, uint16_t port, std::string& error);
  void Accept(const Listener& listener);
  void OnConnectionEvent(uint64_t id, uint32_t events);
  // HTTPS (Tls.cpp): each camera's TLS context, made by Open; the handshake of a new TLS
  // connection (false when it is not done yet or failed, the connection then closed); and
  // recv/send through the connection's TLS when it has one (-1 with EAGAIN: call again when
  // the socket is ready).
  bool OpenTls(std::string& error);
  bool ContinueHandshake(Connection& c);
  ssize_t ReceiveBytes(Connection& c, char* buffer, size_t size);
  ssize_t SendBytes(Connection& c, const char* data, size_t size);
  void ReadRequest(Connection& c);
  // parse -> log -> authenticate -> route -> faults -> encode -> deliver.
  void CompleteRequest(Connection& c);
  HttpAnswer Route(const Connection& c, const RequestLine& request, const Authentication& auth);
  // Sends `wire` as `plan` says. False when the answer is never done (trickled or endless).
  bool Deliver(Connection& c, const DeliveryPlan& plan, const EncodedAnswer& wire);
  void QueueOutput(uint64_t id, std::string bytes, bool finish);
  void FlushConnection(Connection& c);
  void Finish(Connection& c);
  void CloseConnection(uint64_t id);
  void SettingsChanged(size_t camera, uint32_t old_address);
  // A set-IP's move: at once, or after the camera's move delay with the camera silent.
  void MoveAfterDelay(size_t camera, uint32_t old_address);
  // A reboot: silent for the camera's reboot time, then back (unless it never comes back).
  void Restart(size_t camera);
  void ComeBack(size_t camera);
  std::string Credentials(const SimCamera& camera) const;

  // Hostile modes (HostileModes.cpp).
  void SendJunkStream(size_t camera, const Requester& to);
  void AnswerSetIpWithJunk(size_t camera, const Requester& to);
  void StartTrickle(uint64_t id, const EncodedAnswer& wire, bool head_at_once, int delay);
  void StartEndless(Connection& c);
  void TrickleNext(uint64_t id, std::shared_ptr<const std::string> bytes, size_t offset, int delay);
  void FeedEndless(Connection& c);
  // WS-Discovery and device-service modes (WsHostile.cpp): what follows camera `camera`'s
  // ProbeMatch to `to`, and the repeats of its port-4079 reply.
  void StartWsHostile(size_t camera, const sockaddr_in& to, const std::string& message_id);
  void RepeatReplies(size_t camera, const Requester& to);
  void SendWsText(size_t camera, const sockaddr_in& to, const std::string& text);
  static uint64_t ConnectionTag(uint64_t id);  // a connection's epoll tag

  // The cameras' link (LinkArp.cpp): ARP answered with each camera's MAC.
  bool OpenLink(std::string& error);
  void CloseLink();  // also gives the kernel its ARP answers back
  void OnLinkReadable();
  void FlushLink();
  void SendLinkFrame(const ArpFrame& frame);
  bool AddressIsServed(uint32_t address) const;
  // The MAC that holds `address` on the link: its camera's, else the interface's.
  const uint8_t* LinkMacOf(uint32_t address) const;
  // A gratuitous ARP for camera `index` at its address, once it is up there.
  void AnnounceAddress(size_t index);

  void Log(const std::string& line);

  SimulatorOptions options_;
  std::vector<SimCamera> original_;
  std::vector<uint8_t> down_;       // per camera: rebooting or moving, so silent everywhere
  std::vector<uint64_t> down_seq_;  // per camera: which silence a scheduled return ends
  FILE* log_ = nullptr;
  EventLoop loop_;
  RouteTable routes_ = CameraRoutes();
  int udp_fd_ = -1;
  int ws_fd_ = -1;  // WS-Discovery
  bool udp_waiting_out_ = false;
  std::deque<Datagram> udp_out_;
  std::vector<Listener> listeners_;
  // Ports whose cameras have listeners of their own address (a refusing camera shares the
  // port, so no wildcard listener may accept for it).
  std::map<uint16_t, bool> per_address_port_;
  std::map<uint64_t, int> address_listener_fd_;       // (address, port) -> fd, per-address ports only
  std::unordered_map<uint64_t, size_t> by_endpoint_;  // (address, port) -> camera
  std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
  uint64_t next_connection_id_ = 1;
  std::mt19937 random_;
  std::vector<DigestState> digest_states_;  // one per camera: its Digest nonces
  int link_fd_ = -1;                        // AF_PACKET, ARP frames of the link interface
  int link_index_ = 0;
  uint8_t link_mac_[6] = {};
  bool link_waiting_out_ = false;
  std::deque<ArpFrame> link_out_;
  std::string arp_ignore_path_;
  int arp_ignore_before_ = 0;
  bool arp_ignore_set_ = false;
  std::vector<ssl_ctx_st*> tls_contexts_;  // one per camera with an HTTPS port (else null)
};

}  // namespace camsim
