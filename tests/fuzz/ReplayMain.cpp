// Replays fuzz corpora without libFuzzer: every file given and every file of the folders
// given, then for each a fixed number of deterministic mutations (cuts, byte changes,
// repeated slices). Exits 0
// when every input went through; a crash or a sanitizer report fails the test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kMutationsPerInput = 300;

void Run(const std::string& input) {
  // A copy of exactly the input's size, so that a read past its end shows under ASan.
  const std::vector<uint8_t> bytes(input.begin(), input.end());
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

// The files named, and those of the folders named, each folder's in name order.
bool CollectFiles(const char* argument, std::vector<std::filesystem::path>& files) {
  const std::filesystem::path path(argument);
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    files.push_back(path);
    return true;
  }
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec))
    if (entry.is_regular_file()) found.push_back(entry.path());
  if (ec) return false;
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t inputs = 0;
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<std::filesystem::path> files;
  for (int a = 1; a < argc; ++a) {
    if (!CollectFiles(argv[a], files)) {
      std::fprintf(stderr, "cannot read %s\n", argv[a]);
      return 2;
    }
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string seed = buffer.str();
    Run(seed);
    ++inputs;
    for (int m = 0; m < kMutationsPerInput && !seed.empty(); ++m) {
      std::string input = seed;
      switch (m % 3) {
        case 0:
          input.resize(next() % input.size());
          break;
        case 1:
          for (int k = 0; k < 4; ++k) input[next() % input.size()] = static_cast<char>(next());
          break;
        default: {
          const size_t at = next() % input.size();
          const size_t length = next() % (input.size() - at) + 1;
          for (int k = 0; k < 8; ++k) input.insert(at, input.substr(at, length));
        }
      }
      Run(input);
      ++inputs;
    }
  }
  std::printf("%zu inputs replayed\n", inputs);
  return inputs > 0 ? 0 : 1;
}
