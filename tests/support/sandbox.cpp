#include "sandbox.h"

namespace support {

Sandbox::Sandbox() : feDir_(dir_ / "fe"), workDir_(dir_ / "work") {
  std::filesystem::create_directory(feDir_);
  std::filesystem::create_directory(workDir_);
  std::filesystem::permissions(feDir_, std::filesystem::perms::all);
  std::filesystem::permissions(workDir_, std::filesystem::perms::all);
}

void Sandbox::input(const fixture::Bytes& bytes) const {
  writeFile(feDir_ / "FASTECHO.CFG", bytes);
}

Invocation Sandbox::invocation(std::vector<std::string> argv) const {
  Invocation invocation;
  invocation.argv = std::move(argv);
  invocation.fe = feDir_.string();
  invocation.cwd = workDir_;
  return invocation;
}

Outcome Sandbox::run(std::vector<std::string> argv) const {
  return run(invocation(std::move(argv)));
}

Outcome Sandbox::run(Invocation invocation) const {
  return runTolvane(invocation);
}

std::optional<std::string> Sandbox::squish() const {
  if (!std::filesystem::exists(output())) {
    return std::nullopt;
  }
  return readFile(output());
}

std::string checkStop(int line, const std::string& expression) {
  return "Assertion failed: " + expression + ", file tolvane, line " + std::to_string(line) +
         "\nAbnormal program termination\r\n";
}

}  // namespace support
