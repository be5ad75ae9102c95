// make_check_seeds: writes check_fuzzer's seed inputs into a directory: the
// examples of every rule of tolvane-check's table, each firing and quiet.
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
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const auto& rule : tolvane::check::checkRules()) {
    const std::string name(rule.name);
    for (const auto& [suffix, text] :
         {std::pair{"", &rule.example.text}, std::pair{"-quiet", &rule.example.quiet}}) {
      std::ofstream out(dir / (name + suffix), std::ios::binary);
      out.write(text->data(), static_cast<std::streamsize>(text->size()));
      if (!out) {
        std::fprintf(stderr, "make_check_seeds: cannot write %s\n", name.c_str());
        return 1;
      }
    }
  }
  return 0;
}
