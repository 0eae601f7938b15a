// The simulator's hostile cameras: answers that trickle or never end, a web server that
// never reads, junk datagrams around discovery and set-IP, replies that name an address
// other than the camera's own. Each mode in a function of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Simulator.h"

namespace camsim {

void Simulator::SendJunkStream(size_t index, const Requester& to) {
  const SimCamera& c = options_.cameras[index];
  for (int k = 0; k < c.junk_count; ++k)
    loop_.Schedule(int64_t{c.junk_interval_ms} * k, [this, index, to] {
      const std::vector<uint8_t> junk(20, 0x5A);
      SendAnswer(index, to, junk.data(), junk.size());
    });
}

void Simulator::AnswerSetIpWithJunk(size_t index, const Requester& to) {
  for (int k = 0; k < 50; ++k)
    loop_.Schedule(200 * k, [this, index, to] {
      const uint8_t junk[4] = {0, 0, 0, 5};
      SendAnswer(index, to, junk, sizeof junk);
    });
}

void Simulator::StartTrickle(uint64_t id, const EncodedAnswer& wire, bool head_at_once, int delay) {
  auto all = std::make_shared<const std::string>(wire.head + wire.body);
  size_t start = 0;
  if (head_at_once) {
    QueueOutput(id, wire.head, false);
    start = wire.head.size();
  }
  TrickleNext(id, all, start, delay);
}

void Simulator::StartEndless(Connection& c) {
  const uint64_t id = c.id;
  QueueOutput(id, "HTTP/1.1 200 OK\r\nServer: camsim\r\nContent-Type: text/plain\r\n\r\n", false);
  if (connections_.count(id)) {
    c.endless = true;
    if (c.out.empty()) FeedEndless(c);
  }
}

void Simulator::TrickleNext(uint64_t id, std::shared_ptr<const std::string> bytes, size_t offset, int delay) {
  if (!connections_.count(id) || offset >= bytes->size()) return;
  loop_.Schedule(delay, [this, id, bytes, offset, delay] {
    const bool last = offset + 1 == bytes->size();
    QueueOutput(id, bytes->substr(offset, 1), last);
    if (!last) TrickleNext(id, bytes, offset + 1, delay);
  });
}

void Simulator::FeedEndless(Connection& c) {
  // One piece at a time, sent as the client takes it: the loop stays free for the others.
  c.out.assign(64 * 1024, 'x');
  c.out_offset = 0;
  loop_.Modify(c.fd, EPOLLIN | EPOLLRDHUP | EPOLLOUT, ConnectionTag(c.id));
}

}  // namespace camsim
