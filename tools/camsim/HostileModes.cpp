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
    Schedule(int64_t{c.junk_interval_ms} * k, [this, index, to] {
      const std::vector<uint8_t> junk(20, 0x5A);
      SendAnswer(index, to, junk.data(), junk.size());
    });
}

void Simulator::AnswerSetIpWithJunk(size_t index, const Requester& to) {
  for (int k = 0; k < 50; ++k)
    Schedule(200 * k, [this, index, to] {
      const uint8_t junk[4] = {0, 0, 0, 5};
      SendAnswer(index, to, junk, sizeof junk);
    });
}

bool Simulator::StartHostileAnswer(Connection& c, const SimCamera& camera, const std::string& head,
                                   const std::string& body) {
  const uint64_t id = c.id;
  const int delay = camera.http_delay_ms < 0 ? 1000 : camera.http_delay_ms;
  switch (camera.http) {
    case HttpMode::kTrickle:
    case HttpMode::kTrickleBody: {
      auto all = std::make_shared<const std::string>(head + body);
      size_t start = 0;
      if (camera.http == HttpMode::kTrickleBody) {
        QueueOutput(id, head, false);
        start = head.size();
      }
      TrickleNext(id, all, start, delay);
      return true;
    }
    case HttpMode::kEndless:
      QueueOutput(id, "HTTP/1.1 200 OK\r\nServer: camsim\r\nContent-Type: text/plain\r\n\r\n", false);
      if (connections_.count(id)) {
        c.endless = true;
        if (c.out.empty()) FeedEndless(c);
      }
      return true;
    default:
      return false;
  }
}

void Simulator::TrickleNext(uint64_t id, std::shared_ptr<const std::string> bytes, size_t offset, int delay) {
  if (!connections_.count(id) || offset >= bytes->size()) return;
  Schedule(delay, [this, id, bytes, offset, delay] {
    const bool last = offset + 1 == bytes->size();
    QueueOutput(id, bytes->substr(offset, 1), last);
    if (!last) TrickleNext(id, bytes, offset + 1, delay);
  });
}

void Simulator::FeedEndless(Connection& c) {
  // One piece at a time, sent as the client takes it: the loop stays free for the others.
  c.out.assign(64 * 1024, 'x');
  c.out_offset = 0;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLOUT;
  ev.data.u64 = ConnectionTag(c.id);
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, c.fd, &ev);
}

}  // namespace camsim
