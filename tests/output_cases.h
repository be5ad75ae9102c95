#pragma once

// What the cases on writing SQUISH.CFG share: the image they convert, the
// old file they find, and the text they expect.

#include <string>

#include "sandbox.h"

namespace output_cases {

// Twenty areas: a text of some length, so that a limit can stop it part-way.
inline fixture::Image image() {
  fixture::Image image;
  image.akas[0] = {.zone = 2, .net = 240, .node = 1, .point = 0, .domain = "fidonet.org"};
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.originText = "A system with a longer origin line, to make the file a little larger";
  image.areas.assign(20, {.tag = "SOME.ECHO", .path = "C:\\MSG\\SOME", .orderText = ""});
  return image;
}

inline const std::string kOld = "Address 1:1/1.0\r\nold config kept by the sysop\r\n";

// What a successful run writes, for comparison.
inline std::string expectedText(const std::string& mode = "-5d") {
  support::Sandbox box;
  box.input(image());
  const support::Outcome outcome = box.run({"tolvane", mode});
  if (outcome.status != 0 || !box.squish()) {
    throw std::runtime_error("the plain conversion failed: " + outcome.err);
  }
  return *box.squish();
}

}  // namespace output_cases
