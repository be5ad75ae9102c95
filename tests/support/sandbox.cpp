#include "sandbox.h"

#include <map>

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

fixture::Image baseImage() {
  fixture::Image image;
  image.akas[0] = {2, 240, 1, 0, "alpha"};
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.areas.push_back({"ONE", 0, 0, 2, 0, "C:\\MSG\\ONE", ""});
  image.tail = {0x1A, 0x1A};
  return image;
}

std::string checkStop(int line) {
  // Each check's expression text, as the check stop prints it.
  const std::map<int, std::string> expressions = {
      {50, "1 == fread(&config,sizeof config,1,fp)"},
      {51, "5  == config.revision"},
      {52, "0 != config.offset"},
      {53, "0L  != (junk = malloc(config.offset))"},
      {54, "config.offset == fread(junk,sizeof(char),config.offset,fp)"},
      {62, "0L  != akas"},
      {63, "0L  != (nodes = calloc(config.NodeCnt,sizeof(Node)))"},
      {64, "config.NodeCnt == fread(nodes,sizeof(Node),config.NodeCnt,fp)"},
      {65, "0L  != (areas = calloc(config.AreaCnt,sizeof(Area)))"},
      {66, "config.AreaCnt == fread(areas,sizeof(Area),config.AreaCnt,fp)"},
      {69, "0L  != (tail = malloc(left))"},
      {70, "left == fread(tail,sizeof(char),left,fp)"},
      {93, "0L  != (alist = calloc(config.AreaCnt,sizeof(Area*)))"},
  };
  const std::string& expression = expressions.at(line);
  return "Assertion failed: " + expression + ", file tolvane, line " + std::to_string(line) +
         "\nAbnormal program termination\r\n";
}

}  // namespace support
