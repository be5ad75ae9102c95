/*
 * Gives each test case a folder pair of its own and builds the text it expects back. A test stores
 * an input image through the sandbox, runs the program with both folders set in an Invocation,
 * then reads the result. The line functions each build one CR LF ended line, and baseSquish joins
 * them into the whole file that baseImage should convert to, so those two must change together.
 */
#include "sandbox.h"

namespace support {

// The header declares dir_ before the two paths built from it, and members are initialised in that
// order. On POSIX the permissions are set after creation because the umask can narrow a new
// folder's mode.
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

// Nothing means no file was written, while an empty file gives an empty string.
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

namespace line {

namespace {

std::string ended(const std::string& text) {
  return text + "\r\n";
}

}  // namespace

std::string address(const std::string& address) {
  return ended("Address " + address);
}

std::string binkPoint() {
  return ended("BinkPoint");
}

std::string compress() {
  return ended("Compress compress.cfg");
}

std::string netFile(const std::string& path) {
  return ended("NetFile " + path);
}

std::string noArc(const std::string& path) {
  return ended("NetFile NoArc " + path);
}

std::string origin(const std::string& text) {
  return ended("Origin " + text);
}

std::string outBound(const std::string& path) {
  return ended("OutBound " + path);
}

std::string outbound(const std::string& path, unsigned zone) {
  return ended("Outbound " + path + " " + std::to_string(zone));
}

std::string netmail(const std::string& address, const std::string& path) {
  return area("NetArea", "FastEcho_Netmail_Directory", path, 1, address);
}

// Any storage but 1 gives -$. For example, BadArea, BAD_MAIL, C:\MSG\BAD, 1 and 21:100/5.0 give
// "BadArea BAD_MAIL C:\MSG\BAD -f -p21:100/5.0".
std::string area(const std::string& keyword, const std::string& tag, const std::string& path,
                 std::uint8_t storage, const std::string& address) {
  return ended(keyword + " " + tag + " " + path + (storage == 1 ? " -f" : " -$") + " -p" + address);
}

std::string echoArea(const std::string& tag, const std::string& path, std::uint8_t storage,
                     const std::string& address) {
  return area("EchoArea", tag, path, storage, address);
}

}  // namespace line

std::string baseSquish(const std::string& address, std::size_t areas) {
  // Empty texts still give their line, the keyword and one space.
  std::string text = line::address(address) + line::compress() + line::netFile("") +
                     line::origin("") + line::outBound("") + line::netmail(address);
  for (std::size_t i = 0; i < areas; ++i) {
    text += line::echoArea("ONE", "C:\\MSG\\ONE", 2, address);
  }
  return text;
}

}  // namespace support
