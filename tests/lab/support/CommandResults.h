#pragma once
// The results and command logs of a batch of device commands, by camera address (its new
// one when a set-IP moved it), as the pool's workers report them (under its own lock). The
// moves are kept for the test to apply to its records.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Ipv4.h"
#include "ops/DeviceCommands.h"

namespace orv::lab {

class CommandResults : public CommandReceiver, public CommandLogReceiver {
 public:
  void CommandStarted(const CameraRecord&) override {}
  void AddressChanged(const CameraRecord& camera, AddressChange change) override {
    std::lock_guard<std::mutex> lock(lock_);
    moves_.emplace_back(camera.ip_address, change);
  }
  void CommandFinished(const CameraRecord& camera, CommandResult result) override {
    std::lock_guard<std::mutex> lock(lock_);
    std::string address = camera.ip_address;
    for (const auto& [from, change] : moves_)
      if (from == camera.ip_address && change.addressing == Addressing::Static)
        address = FormatDottedNet(change.address);
    results_[address] = result;
    cv_.notify_all();
  }
  void CommandLog(std::string log) override {
    std::lock_guard<std::mutex> lock(lock_);
    logs_[log.substr(0, log.find(' '))] = std::move(log);
  }
  // The results once `count` are in (or after 60 s, with fewer).
  std::map<std::string, CommandResult> Wait(size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    cv_.wait_for(lock, std::chrono::seconds(60), [&] { return results_.size() >= count; });
    return results_;
  }
  // The acknowledged moves, by the address each camera had.
  std::vector<std::pair<std::string, AddressChange>> Moves() {
    std::lock_guard<std::mutex> lock(lock_);
    return moves_;
  }
  std::map<std::string, std::string> Logs() {
    std::lock_guard<std::mutex> lock(lock_);
    return logs_;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::map<std::string, CommandResult> results_;
  std::map<std::string, std::string> logs_;
  std::vector<std::pair<std::string, AddressChange>> moves_;
};

}  // namespace orv::lab
