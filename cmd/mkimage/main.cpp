// mkimage: lays out the FASTECHO.CFG image that a description gives, in the
// language that tolvane-show prints (description/description.h), in either
// of its forms: revision 6 when the first statement is "revision 6".
//   mkimage DESCRIPTION OUTPUT
// Status 0 when written, 1 when the description cannot be read or the image
// cannot be written, 2 for a wrong command line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "description/image_builder.h"
#include "platform/platform.h"

namespace {

int makeImage(int argc, char** argv) {
  // Messages end in LF on every host, as tolvane's own do.
  tolvane::platform::setUpProcess();
  const char* const self = argc > 0 ? argv[0] : "mkimage";
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DESCRIPTION OUTPUT\n", self);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  if (in) {
    text << in.rdbuf();
  }
  if (!in || std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "%s: cannot read %s\n", self, argv[1]);
    return 1;
  }
  fixture::Bytes bytes;
  try {
    bytes = fixture::layOut(tolvane::description::readAnyDescription(text.str()));
  } catch (const tolvane::description::DescriptionError& error) {
    std::fprintf(stderr, "%s: %s: %s\n", self, argv[1], error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s: the image is too large to lay out in memory\n", self, argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", self, argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return makeImage(argc, argv);
  } catch (const std::bad_alloc&) {
    // Reading the description or writing the image found no memory.
    std::fputs("mkimage: out of memory\n", stderr);
    return 1;
  }
}
