#pragma once

// One end-to-end case: a folder named by FE holding FASTECHO.CFG and a work
// folder that is the current directory of the run, where SQUISH.CFG goes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "description/image_builder.h"
#include "program_run.h"

namespace support {

class Sandbox {
 public:
  Sandbox();

  const std::filesystem::path& feDir() const { return feDir_; }
  const std::filesystem::path& workDir() const { return workDir_; }
  std::filesystem::path output() const { return workDir_ / "SQUISH.CFG"; }

  void input(const fixture::Bytes& bytes) const;
  void input(const fixture::Image& image) const { input(image.bytes()); }

  // Runs with FE naming the input folder and the work folder as current
  // directory; invocation() gives that setting to adjust before run().
  Outcome run(std::vector<std::string> argv) const;
  Outcome run(Invocation invocation) const;
  Invocation invocation(std::vector<std::string> argv) const;

  // SQUISH.CFG as the run left it, or nothing when there is none.
  std::optional<std::string> squish() const;

 private:
  TempDir dir_;
  std::filesystem::path feDir_;
  std::filesystem::path workDir_;
};

// A small system that converts: one AKA, one node, one area and two
// trailing bytes.
fixture::Image baseImage();

// AKA 0 of the base image as SQUISH.CFG gives it in four-part and in
// five-part mode.
inline constexpr const char* kBaseFourD = "2:240/1.0";
inline constexpr const char* kBaseFiveD = "2:240/1.0@alpha";

// The lines of SQUISH.CFG as the conversion writes them, each ended by its
// CR LF, so that an expected text is put together from them.
namespace line {

std::string address(const std::string& address);
std::string binkPoint();
std::string compress();
std::string netFile(const std::string& path);
std::string noArc(const std::string& path);
std::string origin(const std::string& text);
std::string outBound(const std::string& path);
// The Outbound line of a domain: its folder and zone.
std::string outbound(const std::string& path, unsigned zone);
// The netmail line, for the base image's netmail folder unless told.
std::string netmail(const std::string& address, const std::string& path = "C:\\FD\\NETMAIL");
// An area line: keyword, tag, path, then -f for storage 1 (*.MSG) or -$ for
// storage 2 (Squish), and the address.
std::string area(const std::string& keyword, const std::string& tag, const std::string& path,
                 std::uint8_t storage, const std::string& address);
std::string echoArea(const std::string& tag, const std::string& path, std::uint8_t storage,
                     const std::string& address);

}  // namespace line

// SQUISH.CFG of the base image with `address` for AKA 0 (the mode's text of
// it, or another table's) and its area `areas` times.
std::string baseSquish(const std::string& address, std::size_t areas = 1);

}  // namespace support
