#pragma once
// A numeric field of /proc/self/status ("VmHWM:", "Threads:"), or -1.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace orv::bench {

inline long StatusValue(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

}  // namespace orv::bench
