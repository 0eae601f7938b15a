#include "base/Contract.h"

#include <cstdio>
#include <cstdlib>

namespace orv {

void ContractFailed(const char* file, int line, const char* condition, const char* text) {
  std::fprintf(stderr, "%s:%d: contract broken: %s (%s)\n", file, line, text, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace orv
