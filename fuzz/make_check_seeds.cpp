// make_check_seeds: writes check_fuzzer's seed inputs into a directory: the
// examples of every rule of tolvane-check's table, each firing and quiet,
// with the files beside them as check_fuzzer reads a tree of files
// ("\x1E" NAME "\n" BYTES after the checked file). Files larger than the
// fuzzer's inputs are left out.
//   make_check_seeds DIRECTORY

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/check_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_check_seeds DIRECTORY\n");
    return 2;
  }
  constexpr std::size_t kLargest = 20000;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const auto& rule : tolvane::check::checkRules()) {
    const std::string name(rule.name);
    for (const auto& [suffix, text] :
         {std::pair{"", &rule.example.text}, std::pair{"-quiet", &rule.example.quiet}}) {
      std::string seed = *text;
      for (const auto& [fileName, bytes] : rule.example.beside) {
        if (bytes.size() < kLargest) {
          seed += '\x1E' + fileName + '\n' + bytes;
        }
      }
      std::ofstream out(dir / (name + suffix), std::ios::binary);
      out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
      if (!out) {
        std::fprintf(stderr, "make_check_seeds: cannot write %s\n", name.c_str());
        return 1;
      }
    }
  }
  return 0;
}
