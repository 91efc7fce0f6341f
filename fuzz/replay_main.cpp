// Runs a fuzz harness over files and folders of inputs, for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

// Reads the whole file into memory, so an empty one reaches the harness as size 0. A harness that
// finds a broken invariant aborts the process, which ends the replay at that input.
static void run_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::recursive_directory_iterator(p)) {
        if (e.is_regular_file()) {
          run_file(e.path());
          ++count;
        }
      }
    } else {
      run_file(p);
      ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  // Replaying nothing, as with no arguments or an empty folder, exits with 1.
  return count > 0 ? 0 : 1;
}
