#include "net/NeighbourRoom.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/Ipv4.h"

namespace orv {

namespace {

constexpr auto kAdapterRefresh = std::chrono::seconds(1);
constexpr auto kWaitStep = std::chrono::milliseconds(20);

}  // namespace

bool NeighbourRoom::IsOnLink(uint32_t address) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto now = Clock::now();
  if (adapters_read_ == Clock::time_point{} || now - adapters_read_ >= kAdapterRefresh) {
    adapters_ = read_adapters_();
    adapters_read_ = now;
  }
  return IsOnAdapterSubnet(adapters_, address);
}

bool NeighbourRoom::TableHasEntry(std::string_view table, uint32_t address) {
  // "IP address       HW type     Flags       HW address            Mask     Device", then
  // one line per entry, the address first.
  const std::string dotted = FormatDottedHost(address);
  size_t line = table.find('\n');
  while (line != std::string_view::npos && line + 1 < table.size()) {
    const size_t start = line + 1;
    line = table.find('\n', start);
    const std::string_view row = table.substr(start, line == std::string_view::npos ? line : line - start);
    const size_t end = row.find(' ');
    if (row.substr(0, end) == dotted) return true;
  }
  return false;
}

bool NeighbourRoom::LackedEntry(uint32_t address) {
  if (!IsOnLink(address)) return false;
  std::ifstream file("/proc/net/arp");
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return !TableHasEntry(text.str(), address);
}

void NeighbourRoom::MarkFull() {
  std::lock_guard<std::mutex> lock(lock_);
  const auto now = Clock::now();
  if (paused_until_ == Clock::time_point{} || now - paused_until_ > std::chrono::milliseconds(limits_.spell_gap_ms))
    spell_start_ = now;
  paused_until_ = std::max(paused_until_, now + std::chrono::milliseconds(limits_.pause_ms));
}

bool NeighbourRoom::WaitForRoom(uint32_t address, const std::atomic<bool>* cancel) {
  auto in_spell = [this](Clock::time_point now) {
    return paused_until_ != Clock::time_point{} &&
           now - paused_until_ <= std::chrono::milliseconds(limits_.spell_gap_ms);
  };
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!in_spell(Clock::now())) return true;
  }
  if (!IsOnLink(address)) return true;
  for (;;) {
    if (cancel && cancel->load()) return false;
    Clock::time_point until;
    {
      std::lock_guard<std::mutex> lock(lock_);
      const auto now = Clock::now();
      if (!in_spell(now)) return true;
      if (now - spell_start_ >= std::chrono::milliseconds(limits_.wait_limit_ms)) return false;
      until = paused_until_;
      if (until <= now) return true;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(kWaitStep, until - Clock::now()));
  }
}

}  // namespace orv
