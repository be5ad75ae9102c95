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

fixture::Image baseImage() {
  fixture::Image image;
  image.akas[0] = {.zone = 2, .net = 240, .node = 1, .point = 0, .domain = "alpha"};
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.areas.push_back({.tag = "ONE", .path = "C:\\MSG\\ONE", .orderText = ""});
  image.tail = {0x1A, 0x1A};
  return image;
}

std::string baseSquish(const std::string& address, std::size_t areas) {
  std::string text = "Address " + address +
                     "\r\nCompress compress.cfg\r\nNetFile \r\nOrigin \r\nOutBound \r\n"
                     "NetArea FastEcho_Netmail_Directory C:\\FD\\NETMAIL -f -p" +
                     address + "\r\n";
  for (std::size_t i = 0; i < areas; ++i) {
    text += "EchoArea ONE C:\\MSG\\ONE -$ -p" + address + "\r\n";
  }
  return text;
}

}  // namespace support
