// tolvane-check --unix on what a POSIX host holds where the Unix port of
// Squish looks: the folders it needs and does not make, the programs of the
// archivers, and a whole set turned for the Unix port as tolvane-nodes
// --unix writes it, with examples/compress-unix.cfg beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "messages.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using support::Outcome;
using support::check::linklessAreas;
using support::check::summary;

const fs::path kExamples = fs::path(TOLVANE_SOURCE_DIR) / "examples";

Outcome check(const fs::path& cwd, const std::vector<std::string>& args) {
  return support::runCheck(cwd, args);
}

void writeProgram(const fs::path& at, mode_t mode) {
  support::writeFile(at, "#!/bin/sh\n");
  ASSERT_EQ(::chmod(at.c_str(), mode), 0);
}

// The lines of `report` that hold `word`.
std::vector<std::string> linesWith(const std::string& report, const std::string& word) {
  std::vector<std::string> out;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(word) != std::string::npos) {
      out.push_back(line);
    }
  }
  return out;
}

const std::string kNoFolder = "there is no folder ";
const std::string kMsgArea =
    ": Squish makes the folder of the *.MSG area \"A\", but not the folders above it, so it says "
    "\"Can't create area\" and sets aside the packets that carry its mail, renamed .bad as for a "
    "wrong password; create it: ";

// Squish runs in the checked file's folder: relative folders and programs
// are looked up there, and named from where tolvane-check was started, as
// the file is; the mkdir lines it names make what is missing.
TEST(CheckUnix, FoldersAndProgramsBesideTheCheckedFile) {
  support::TempDir dir;
  fs::create_directories(dir / "sq" / "spool");
  fs::create_directories(dir / "sq" / "bin");
  support::writeFile(dir / "sq" / "SQUISH.CFG",
                     "Address 2:201/329.0\nCompress compress.cfg\nRouting route.cfg\n"
                     "OutBound spool/out\nNetFile spool/in\nEchoArea A spool/msg/a -f 2:201/330\n"
                     "BadArea BAD spool/bad -f\nDupeArea DUPES spool/dupes -f\n");
  support::writeFile(dir / "sq" / "route.cfg", "Send Crash 2:201/330\n");
  const std::string gone = (dir / "gone" / "arj").string();
  support::writeFile(dir / "sq" / "compress.cfg",
                     "Archiver ZIP\nAdd bin/zip -j -q %a %f\nExtract bin/unzip -n %a %f\n"
                     "End Archiver\nArchiver ARJ\nAdd " +
                         gone + " a -e -y %a %f\nExtract arj e -y %a %f\nEnd Archiver\n");
  writeProgram(dir / "sq" / "bin" / "zip", 0644);
  writeProgram(dir / "sq" / "bin" / "unzip", 0755);
  writeProgram(dir / "unzip", 0644);  // where tolvane-check runs: not looked at

  const std::string file = "sq/SQUISH.CFG";
  Outcome outcome = check(dir.path(), {"--unix", file});
  EXPECT_EQ(outcome.out,
            file +
                ":5: warning: there is no inbound folder \"sq/spool/in\": Squish makes none, so it "
                "tosses nothing from it; create it: mkdir -p 'sq/spool/in'\n" +
                file + ":6: error: " + kNoFolder + "\"sq/spool/msg\"" + kMsgArea +
                "mkdir -p 'sq/spool/msg'\n"
                "sq/compress.cfg:2: warning: Archiver \"ZIP\": the Add program \"bin/zip\" is no "
                "plain file with an execute bit, so the Unix port cannot run it and leaves bare "
                ".out packets in the outbound\n"
                "sq/compress.cfg:6: warning: Archiver \"ARJ\": the Add program \"" +
                gone +
                "\" does not exist, so the Unix port says \"Archiver error: Program not found "
                "(errno=2)\" and leaves bare .out packets in the outbound\n"
                "sq/compress.cfg:7: warning: Archiver \"ARJ\": the Extract program \"arj\" has no "
                "\"/\", so the Unix port looks for it only in the folder Squish runs in, not on "
                "the PATH, says \"Archiver error: Program not found (errno=2)\" and leaves the "
                "bundles in the inbound unpacked; name it by its full path (command -v arj "
                "prints it)\n" +
                summary(file, 1, 4, 0));
  EXPECT_EQ(outcome.status, 1);

  // DOS Squish runs elsewhere: nothing of the host is looked at.
  EXPECT_EQ(check(dir.path(), {file}).out, summary(file, 0, 0, 0));

  for (const std::string& line : linesWith(outcome.out, "mkdir -p ")) {
    const std::string mkdir = line.substr(line.find("mkdir -p "));
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + mkdir).c_str()), 0) << mkdir;
  }
  ASSERT_EQ(::chmod((dir / "sq" / "bin" / "zip").c_str(), 0755), 0);
  outcome = check(dir.path(), {"--unix", file});
  EXPECT_TRUE(linesWith(outcome.out, kNoFolder).empty()) << outcome.out;
  EXPECT_TRUE(linesWith(outcome.out, "inbound folder").empty()) << outcome.out;
  EXPECT_TRUE(linesWith(outcome.out, "execute bit").empty()) << outcome.out;
}

// ---- a set turned for the Unix port ----------------------------------------------

// What examples/compress-unix.cfg names, from Debian's zip, unzip and arj.
const char* const kArchiverPrograms[] = {"/usr/bin/zip", "/usr/bin/unzip", "/usr/bin/arj"};

bool runnable(const char* program) {
  struct stat st {};
  return ::stat(program, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// The example system of examples/FASTECHO.txt as tolvane -5d and
// tolvane-nodes --unix write it for the Unix port: LF lines, every path
// absolute below `root`, LogFile SQUISH.LOG in NODES.CFG.
std::string squishCfg(const std::string& root) {
  const std::string fd = root + "/fd/";
  const std::string msg = root + "/msg/";
  return "Address 2:201/329.0@fidonet\n"
         "Address 2:201/329.7@fidonet\n"
         "Address 21:1/101.0@fsxnet\n"
         "Address 46:46/33.0@agoranet\n"
         "BinkPoint\n"
         "Compress compress.cfg\n"
         "NetFile " +
         fd + "inbound\nNetFile NoArc " + fd +
         "noarc\n"
         "Origin Tolvane Example BBS, Lund\n"
         "OutBound " +
         fd + "outbound\nOutbound " + fd + "fidonet 2\nOutbound " + fd + "fsxnet 21\nOutbound " +
         fd + "agoranet 46\nNetArea FastEcho_Netmail_Directory " + fd +
         "netmail -f -p2:201/329.0@fidonet\nNetArea NETMAIL2 " + fd +
         "netmail2 -f -p2:201/329.0@fidonet\nEchoArea FSX_BOT " + msg +
         "fsxbot -f -p21:1/101.0@fsxnet\nEchoArea FIDOTEST " + msg +
         "fidotest -$ -p2:201/329.0@fidonet\nEchoArea R20_INTUSE " + msg +
         "r20int -$ -p2:201/329.0@fidonet\nEchoArea AGN_GEN " + msg +
         "agngen -$ -p46:46/33.0@agoranet\nEchoArea FSX_GEN " + msg +
         "fsxgen -$ -p21:1/101.0@fsxnet\nDupeArea DUPES " + fd +
         "dupes -$ -p2:201/329.0@fidonet\nBadArea BAD_MAIL " + fd +
         "bad -f -p2:201/329.0@fidonet\nInclude NODES.CFG\n";
}

// With a node packed with LHA, which the Unix example defines no Archiver
// for.
std::string nodesCfg(const std::string& root) {
  return "; NODES.CFG written by tolvane-nodes\n"
         "Routing ROUTE.CFG\n"
         "LogFile SQUISH.LOG\n"
         "Secure\n"
         "Password 2:201/0.0 FIDOPKT\n"
         "Password 21:1/100.0 FSXPKT\n"
         "Pack ZIP 2:201/0.0\n"
         "Pack ARJ 46:46/1.0\n"
         "Pack LHA 2:201/330.0\n"
         "EchoArea R20_INTUSE " +
         root + "/msg/r20int -$ 2:201/0.0\nEchoArea FIDOTEST " + root +
         "/msg/fidotest -$ 2:201/0.0 2:201/330.0\nEchoArea AGN_GEN " + root +
         "/msg/agngen -$ 2:201/0.0 46:46/1.0\nEchoArea PASSTHRU " + root +
         "/fd/passthru/pt0010 -0 -$ -p2:201/329.7 2:201/0.0 46:46/1.0\n"
         "; passive node 21:1/100.0, linked to: FSX_GEN FSX_BOT\n";
}

// The line of `text`, from 1, that begins with `verb` (after blanks) in the
// Archiver block `archiver`.
std::size_t verbLine(const std::string& text, const std::string& archiver,
                     const std::string& verb) {
  std::istringstream lines(text);
  std::size_t number = 0;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::string word = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
    inside = inside || word == "Archiver " + archiver;
    if (inside && word.starts_with(verb + " ")) {
      return number;
    }
  }
  return 0;
}

// Nothing but the main zone's Outbound line and the Pack line of a packer
// that compress.cfg lacks: the folders Squish needs are there (not those it
// makes), and every archiver's program is named by its full path.
TEST(CheckUnix, SetTurnedForTheUnixPortHasOnlyTheMainZoneAndPackWarnings) {
  for (const char* program : kArchiverPrograms) {
    if (!runnable(program)) {
      GTEST_SKIP() << program << " is missing: examples/compress-unix.cfg names Debian's zip, "
                   << "unzip and arj (apt-get install zip unzip arj)";
    }
  }
  support::TempDir dir;
  const std::string root = dir.path().string();
  // Every path is a word of Squish's 64-byte word buffer.
  if (root.size() + std::string("/fd/passthru/pt0010").size() >= 64) {
    GTEST_SKIP() << "the temporary folder " << root << " is too deep for Squish's 64-byte words";
  }
  for (const char* folder : {"squish", "fd/inbound", "fd/noarc", "fd/passthru", "msg"}) {
    fs::create_directories(dir / folder);
  }
  const fs::path squish = dir / "squish";
  support::writeFile(squish / "SQUISH.CFG", squishCfg(root));
  support::writeFile(squish / "NODES.CFG", nodesCfg(root));
  support::writeFile(squish / "ROUTE.CFG",
                     "; ROUTE.CFG written by tolvane-nodes\nSend Crash 2:201/0.0\n"
                     "Send Hold NoArc 21:1/100.0\nSend Normal 46:46/1.0 2:201/330.0\n");
  support::writeFile(squish / "compress.cfg", support::readFile(kExamples / "compress-unix.cfg"));

  const std::string findings =
      "SQUISH.CFG:1: note: Squish ignores the \"@domain\" of addresses: it reads "
      "\"2:201/329.0@fidonet\" as 2:201/329.0\n"
      "SQUISH.CFG:11: warning: Outbound for zone 2, the main zone: Squish takes all of that "
      "zone's mail away from the first OutBound to \"" +
      root + "/fd/fidonet\", and moves the packet work directory to \"" + root +
      "/fd/fidonet.sq\"\n"
      "SQUISH.CFG:12: note: Squish keeps zone 21 mail in \"" +
      root + "/fd/fsxnet.015\"\nSQUISH.CFG:13: note: Squish keeps zone 46 mail in \"" + root +
      "/fd/agoranet.02e\"\nSQUISH.CFG:16: note: " + linklessAreas(2) +
      "\nNODES.CFG:9: warning: \"compress.cfg\" defines no Archiver \"LHA\": Squish prints "
      "\"Unknown archiving method\" and ignores the line\n";
  Outcome outcome = check(squish, {"--unix"});
  EXPECT_EQ(outcome.out, findings + summary("SQUISH.CFG", 0, 2, 4));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);

  // The DOS example names its programs without a path: each is a warning.
  const std::string dos = support::readFile(kExamples / "compress.cfg");
  support::writeFile(squish / "compress.cfg", dos);
  std::string archivers;
  for (const auto& [archiver, verb, program, leaves] :
       {std::tuple{"ZIP", "Add", "pkzip", "leaves bare .out packets in the outbound"},
        std::tuple{"ZIP", "Extract", "pkunzip", "leaves the bundles in the inbound unpacked"},
        std::tuple{"ARJ", "Add", "arj", "leaves bare .out packets in the outbound"},
        std::tuple{"ARJ", "Extract", "arj", "leaves the bundles in the inbound unpacked"}}) {
    const std::size_t line = verbLine(dos, archiver, verb);
    archivers += "compress.cfg:" + std::to_string(line) + ": warning: Archiver \"" + archiver +
                 "\": the " + verb + " program \"" + program +
                 "\" has no \"/\", so the Unix port looks for it only in the folder Squish runs "
                 "in, not on the PATH, says \"Archiver error: Program not found (errno=2)\" and " +
                 leaves + "; name it by its full path (command -v " + program + " prints it)\n";
  }
  outcome = check(squish, {"--unix"});
  EXPECT_EQ(outcome.out, findings + archivers + summary("SQUISH.CFG", 0, 6, 4));
}

}  // namespace
