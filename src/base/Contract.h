#pragma once
// Checked contracts: ORV_ASSERT(condition, "what must hold") aborts with the file, the line
// and the text when the condition is false. Active in every build type (RelWithDebInfo
// defines NDEBUG, and the tests run that build): the checks guard threading rules, whose
// breach corrupts state silently, and each costs a comparison.
//
// ThreadOwner remembers the thread that made an object and tells whether the caller is
// that thread: the lifecycle calls of the engine and the pools are checked with it.

#include <thread>

namespace orv {

[[noreturn]] void ContractFailed(const char* file, int line, const char* condition, const char* text);

#define ORV_ASSERT(condition, text)                                                  \
  do {                                                                               \
    if (!(condition)) ::orv::ContractFailed(__FILE__, __LINE__, #condition, (text)); \
  } while (false)

class ThreadOwner {
 public:
  ThreadOwner() : id_(std::this_thread::get_id()) {}
  bool IsCurrent() const { return std::this_thread::get_id() == id_; }

 private:
  std::thread::id id_;
};

}  // namespace orv
