// Runs a fuzz target over every file of a seed directory, so the corpus is
// a regression test in builds without libFuzzer. Exit status 1 when the
// directory cannot be read or holds no file; a failing input aborts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size);

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " SEED_DIRECTORY\n";
    return 1;
  }
  std::error_code error;
  std::vector<std::filesystem::path> seeds;
  for (const auto &entry :
       std::filesystem::directory_iterator(argv[1], error)) {
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  }
  if (error || seeds.empty()) {
    std::cerr << argv[0] << ": no seeds in " << argv[1] << "\n";
    return 1;
  }
  for (const auto &path : seeds) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                           bytes.size());
  }
  std::cout << seeds.size() << " seeds passed\n";
  return 0;
}
