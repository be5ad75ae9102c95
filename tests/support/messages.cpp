/*
 * Composes the exact text the tests expect from the programs, from fixed wording and the parts a
 * test passes in. The functions keep no state shared between calls and do no checking of the
 * programs themselves; a test compares their result with captured output. Some return whole lines
 * ending in a newline, others only a phrase to be placed inside such a line. Spacing, punctuation
 * and line ends are therefore part of the expectation, and the version comes from the same
 * constant wherever it is printed.
 */
#include "messages.h"

#include <map>

#include "base/version.h"

namespace support {

std::string usage(const std::string& argv0) {
  // whyNoTrace() in program_run_posix.cpp compares with this text as its own literal for
  // "tolvane"; if the two part ways, it reports that tracing is impossible.
  return "Usage: " + argv0 + " -[4|5]d\n";
}

std::string cannotOpen(const std::string& argv0, const std::string& fileName) {
  return argv0 + ": Cannot open " + fileName +
         ", exiting.\nCorrect your FE environment variable setting.\n";
}

std::string cannotWrite(const std::string& argv0) {
  return argv0 + ": Cannot write to SQUISH.CFG, exiting.\n";
}

std::string assertionStop(int line) {
  // Each numbered check's expression text, as the DOS runtime prints it.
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
  // at() throws std::out_of_range for a number without an entry, such as 55, so a mistyped check
  // fails the test instead of yielding an empty expression.
  const std::string& expression = expressions.at(line);
  // Only the last line ends in CR LF; the first ends in a bare LF.
  return "Assertion failed: " + expression + ", file tolvane, line " + std::to_string(line) +
         "\nAbnormal program termination\r\n";
}

std::string refusal(const std::string& argv0, const std::string& what) {
  // Takes a phrase without a line end: refusal("tolvane", cutAkaTable(10, 28)) gives "tolvane: AKA
  // table has 10 of its 28 bytes, exiting." and a newline.
  return argv0 + ": " + what + ", exiting.\n";
}

std::string cutAkaTable(std::size_t held, std::size_t length) {
  return "AKA table has " + std::to_string(held) + " of its " + std::to_string(length) + " bytes";
}

std::string areaOfType(std::size_t area, const std::string& tag, unsigned type) {
  return "area " + std::to_string(area) + " (" + tag + ") has type " + std::to_string(type) +
         ", not 0 to 4";
}

std::string areaOnAka(std::size_t area, const std::string& tag, unsigned aka, std::size_t held) {
  return "area " + std::to_string(area) + " (" + tag + ") uses AKA " + std::to_string(aka) +
         ", but the AKA table holds " + std::to_string(held);
}

std::string breaksLine(const std::string& field) {
  return "the " + field + " holds CR, LF or Ctrl-Z";
}

std::string versionLine(const std::string& program) {
  return program + " (tolvane) " + std::string(tolvane::kVersion) + "\n";
}

namespace show {

std::string title(const std::string& file) {
  return "# " + file + ", as tolvane-show " + std::string(tolvane::kVersion) + " reads it\n";
}

std::string usage() {
  return "Usage: tolvane-show [FILE]; tolvane-show --help tells more.\n";
}

std::string usageError(const std::string& why) {
  // Inside this namespace usage() finds the show version, which hides the outer one taking argv0.
  // It brings its own newline.
  return "tolvane-show: " + why + "\n" + usage();
}

std::string cannotOpen(const std::string& file) {
  return "tolvane-show: " + file + ": cannot open the file\n";
}

std::string stopped(const std::string& file, const std::string& words, int check) {
  return "tolvane-show: " + file + ": " + words + " (check " + std::to_string(check) + ")\n";
}

std::string stopNote(int check) {
  return "# tolvane stops at check " + std::to_string(check) +
         "; nothing after this point was read, and no SQUISH.CFG is written\n";
}

}  // namespace show

namespace check {

std::string usage() {
  return "Usage: tolvane-check [--unix] [FILE]\n";
}

std::string usageError(const std::string& why) {
  return "tolvane-check: " + why + "\n" + usage();
}

std::string cannotRead(const std::string& file, const std::string& why) {
  return "tolvane-check: cannot read " + file + ": " + why + "\n";
}

namespace {

std::string counted(int count, const std::string& what) {
  // Only 1 is singular: 0 gives "0 errors", 1 gives "1 error". The plural just adds an s, so
  // `what` must be a noun that allows it.
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

std::string summary(const std::string& file, int errors, int warnings, int notes) {
  // For 1, 0 and 2 this reads "1 error, 0 warnings, 2 notes" after the file name; zero counts are
  // still printed.
  return file + ": " + counted(errors, "error") + ", " + counted(warnings, "warning") + ", " +
         counted(notes, "note") + "\n";
}

std::string linklessAreas(int areas) {
  // Like noRouting(), returns the note's wording alone, with no file name before it and no newline
  // after it.
  return counted(areas, "echo area") +
         " without links: Squish tosses their mail but never sends it on; tolvane-nodes writes "
         "each area's links from FastEcho's node records, or their links are passive: see "
         "NODES.CFG's comments";
}

std::string noRouting() {
  return "no Routing statement: Squish 1.12 has no default routing file, so \"squish squash\" "
         "stops";
}

}  // namespace check

}  // namespace support
