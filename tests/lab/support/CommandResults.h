#pragma once
// The results and command logs of a batch of device commands, by camera address, as the
// pool's workers report them (under its own lock).

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "ops/DeviceCommands.h"

namespace orv::lab {

class CommandResults : public CommandReceiver, public CommandLogReceiver {
 public:
  void CommandStarted(CameraRecord*) override {}
  void CommandFinished(CameraRecord* camera, CommandResult result) override {
    std::lock_guard<std::mutex> lock(lock_);
    results_[camera->ip_address] = result;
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
  std::map<std::string, std::string> Logs() {
    std::lock_guard<std::mutex> lock(lock_);
    return logs_;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::map<std::string, CommandResult> results_;
  std::map<std::string, std::string> logs_;
};

}  // namespace orv::lab
