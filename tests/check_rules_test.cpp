// Walks tolvane-check's rule table: each row's example gives exactly the
// finding the row names, and its quiet example gives none of that rule.

#include "check/check_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "check/check.h"
#include "rows.h"
#include "squishcfg/files.h"

namespace tolvane::check {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Rule.
// Without it a failed test would describe its parameter in GoogleTest's default way, which for a
// type it cannot print is a dump of bytes.
void PrintTo(const Rule& rule, std::ostream* os) {
  *os << rule.name;
}

}  // namespace tolvane::check

namespace {

using tolvane::check::CheckOptions;
using tolvane::check::Finding;
using tolvane::check::Rule;
using namespace std::string_literals;

// The example's findings of `rule`: "LINE: message", or "FILE:LINE:
// message" in a file it includes or routes by.
std::vector<std::string> findingsOf(const Rule& rule, const std::string& text) {
  // The files of the example exist in memory alone, so no rule's result depends on the disk. Both
  // the example and its quiet text run with the same files, refusals, entries and port; the text
  // is all that differs between them.
  tolvane::check::MemoryFiles files(rule.example.beside);
  files.refuse(rule.example.refused).place(rule.example.entries);
  CheckOptions options;
  options.port = rule.example.port;
  // The options keep a pointer and not a copy, so `files` must live until checkSquishConfig() has
  // returned.
  options.files = &files;
  const tolvane::check::CheckResult result = checkSquishConfig(text, options);
  std::vector<std::string> out;
  for (const Finding& f : result.findings) {
    // Findings of other rules are passed over, so an example may set off more than the rule it
    // belongs to. Those are not checked here.
    if (f.rule == rule.name) {
      // Compared at this point because the strings given back leave the severity out.
      EXPECT_EQ(f.severity, rule.severity);
      // Index 0 is the checked file, whose findings begin with the line number alone, as in "3:
      // ...". For another index the name from result.files goes in front, as in "NODES.CFG:3:
      // ...".
      out.push_back((f.file == 0 ? "" : result.files[f.file] + ":") + std::to_string(f.line) +
                    ": " + f.message);
    }
  }
  return out;
}

// Takes a Rule as its parameter and needs no setup, since findingsOf() builds what a run needs.
class Rules : public testing::TestWithParam<Rule> {};

// Comparing with a list of one element demands more than that the finding occurs: a second finding
// of the same rule in the example fails the test too.
TEST_P(Rules, ExampleGivesItsFinding) {
  const Rule& rule = GetParam();
  EXPECT_EQ(findingsOf(rule, rule.example.text), std::vector<std::string>{rule.example.finding});
}

// The quiet text may still give findings of other rules; the list is empty as long as this rule
// gives none.
TEST_P(Rules, QuietExampleGivesNone) {
  const Rule& rule = GetParam();
  EXPECT_EQ(findingsOf(rule, rule.example.quiet), std::vector<std::string>{});
}

// The parameters come from the rule table itself, so a rule added there gets both tests without a
// change here, and must have its two examples filled in.
INSTANTIATE_TEST_SUITE_P(Check, Rules, testing::ValuesIn(tolvane::check::checkRules()),
                         [](const testing::TestParamInfo<Rule>& info) {
                           std::string name;
                           for (const char c : info.param.name) {
                             // Test names in GoogleTest may hold letters, digits and underscores,
                             // so a hyphen is replaced. Two rules whose names differ just in "-"
                             // against "_" would end up with the same test name.
                             name += c == '-' ? '_' : c;
                           }
                           return name;
                         });

// findingsOf() selects by name, so two rules that shared one would have their findings mixed in
// one list.
TEST(Rules, NamesAreDistinct) {
  std::set<std::string_view> names;
  for (const Rule& rule : tolvane::check::checkRules()) {
    // insert() gives false in `second` when the name is already in the set, and the message then
    // says which one it was.
    EXPECT_TRUE(names.insert(rule.name).second) << rule.name;
  }
}

}  // namespace

namespace {

// A system that gives no finding, for each port: the rows below add lines
// to it (from line 5) and files beside it.
std::string baseOf(tolvane::check::Port port) {
  // Both texts must keep to four lines, or every line number the rows expect would shift. They
  // name an Address, a BadArea, a DupeArea and a Routing file because the lack of these would
  // bring findings of its own. The paths differ because DOS paths draw a warning when checked for
  // the Unix port.
  return port == tolvane::check::Port::Dos
             ? "Address 2:201/329.0\nBadArea BAD C:\\B\nDupeArea DUPES C:\\D\nRouting route.cfg\n"
             : "Address 2:201/329.0\nBadArea BAD /ftn/bad\nDupeArea DUPES /ftn/dupes\nRouting "
               "route.cfg\n";
}

// An aggregate with a base class, which is why each row opens with its name in braces of its own.
struct FindingsCase : support::Row {
  tolvane::check::Port port;
  // A leading "!" means that the rest is the whole checked text and the base is left out.
  std::string added;  // after the base
  // Names and contents of the files next to the checked one. A route.cfg is supplied by the test
  // when the row has none.
  tolvane::check::MemoryFiles::Files beside;
  std::vector<std::string> findings;  // every finding, "FILE:LINE: severity: message"
};

// No state of its own here either; the row carries the port, the text and the files.
class Findings : public testing::TestWithParam<FindingsCase> {};

// Unlike the test of single rules above, this one compares the complete report, so an unexpected
// finding of any rule makes a row fail.
TEST_P(Findings, AreTheseAndNoOther) {
  const FindingsCase& c = GetParam();
  tolvane::check::MemoryFiles::Files beside = c.beside;
  // The base names route.cfg, so it has to exist in rows that are not about it. A row that brings
  // its own keeps it, as the name is looked for before one is added.
  if (std::none_of(beside.begin(), beside.end(),
                   [](const auto& f) { return f.first == "route.cfg"; })) {
    beside.emplace_back("route.cfg", "Send Crash 2:201/330\n");
  }
  // The base system's folders are there.
  tolvane::check::MemoryFiles files(beside);
  // The Unix port reports a missing folder above an area, so /ftn has to be there for /ftn/bad and
  // /ftn/dupes. Rows that use other folders below /ftn, such as /ftn/in, find them missing as
  // intended.
  files.place({{"/ftn", tolvane::check::Entry::Folder}});
  CheckOptions options;
  options.port = c.port;
  options.files = &files;
  const tolvane::check::CheckResult result = checkSquishConfig(
      c.added.starts_with('!') ? c.added.substr(1) : baseOf(c.port) + c.added, options);
  std::vector<std::string> got;
  for (const Finding& f : result.findings) {
    std::string line = tolvane::check::findingLine(result, f);
    // findingLine() ends its text with a line feed; dropping the last character lets the rows
    // write their findings without it.
    line.pop_back();
    got.push_back(line);
  }
  // The order counts as well: findings are listed by line, and those in other files under the name
  // of that file.
  EXPECT_EQ(got, c.findings);
}

using tolvane::check::Port;
// Begins with a blank because it follows the quoted word directly, as in "\"x\"" + kNoKeyword.
const std::string kNoKeyword =
    " is no keyword Squish knows: it prints \"Invalid command in SQUISH.CFG\" and ignores the line";
// Text in the form of a Unix shadow file, none of whose lines begins with a word Squish knows. It
// stands for a path that leads to the wrong file, and the findings the rows expect quote nothing
// from it.
const std::string kShadow =
    "root:$6$Jk8fQ2pX$Zq0v1Ww9yYtTrR7sS6uUiI5oOpP4aAsSdDfFgGhHjJkKlL:19500:0:99999:7:::\n"
    "daemon:*:19500:0:99999:7:::\n";
// The {} is filled by notSquish() with what the file was expected to hold, which depends on
// whether an Include, a Routing or a Compress statement led to it.
const std::string kNotSquish =
    "shadow:1: error: shadow holds no line that begins with {}: it is not a Squish configuration "
    "file, and no other rule looks at it";

// `bytes` of Origin text in words of 59 bytes, so that no word is too
// long for Squish and no line has too many.
std::string originText(std::size_t bytes) {
  // A blank goes in at byte 59 of each 60, so the words have 59 bytes, below the 64-byte limit.
  // For 4088 bytes that gives 68 full groups and a last word of 8. "Origin " adds 7 bytes, so what
  // the row appends begins at byte 4095, exactly where Squish's next read starts, although no
  // blank separates it from the "x" before it.
  std::string text;
  while (text.size() < bytes) {
    text += text.size() % 60 == 59 ? ' ' : 'x';
  }
  return text;
}

std::string notSquish(const std::string& what) {
  return tolvane::check::filled(kNotSquish, {what});
}

INSTANTIATE_TEST_SUITE_P(
    Check, Findings,
    testing::Values(
        FindingsCase{{"BaseGivesNone"}, Port::Dos, "", {}, {}},
        FindingsCase{{"UnixBaseGivesNone"}, Port::Unix, "", {}, {}},
        FindingsCase{{"TrailingBackslashTwiceIsRedeclared"},
                     Port::Dos,
                     "EchoArea X C:\\MSG\\X\\ -$\nEchoArea X C:\\MSG\\X\\ -$ 2:201/330\n",
                     {},
                     {"SQUISH.CFG:6: warning: tag \"X\" is already the area on line 5, whose path "
                      "Squish holds as \"C:\\MSG\\X\": it compares \"C:\\MSG\\X\\\" with that, so "
                      "it logs this on every run"}},
        FindingsCase{{"RootPathIsHeldEmptyAndRedeclared"},
                     Port::Dos,
                     "EchoArea X \\ -$\nEchoArea X \\ -$ 2:201/330\n",
                     {},
                     {"SQUISH.CFG:5: warning: Squish drops the trailing backslash of the path "
                      "\"\\\" and holds the area with an empty path",
                      "SQUISH.CFG:6: warning: tag \"X\" is already the area on line 5, whose path "
                      "Squish holds as \"\": it compares \"\\\" with that, so it logs this on "
                      "every run",
                      "SQUISH.CFG:6: warning: Squish drops the trailing backslash of the path "
                      "\"\\\" and holds the area with an empty path"}},
        FindingsCase{{"UnixPortHoldsThePathWithoutItsSlash"},
                     Port::Unix,
                     "EchoArea X /ftn/x/ -$\nInclude NODES.CFG\n",
                     {{"NODES.CFG", "EchoArea X /ftn/x -$ 2:201/330\n"}},
                     {}},
        FindingsCase{{"UnixPortComparesTheWrittenPath"},
                     Port::Unix,
                     "EchoArea X /ftn/x/ -$\nEchoArea X /ftn/x/ -$ 2:201/330\nEchoArea R / -$ "
                     "2:201/330\n",
                     {},
                     {"SQUISH.CFG:6: warning: tag \"X\" is already the area on line 5, whose path "
                      "Squish holds as \"/ftn/x\": it compares \"/ftn/x/\" with that, so it logs "
                      "this on every run",
                      "SQUISH.CFG:7: warning: Squish drops the trailing slash of the path \"/\" "
                      "and holds the area with an empty path"}},
        FindingsCase{{"Feature32OnDos"},
                     Port::Dos,
                     "Feature32 MaxFeat\n",
                     {},
                     {"SQUISH.CFG:5: warning: \"Feature32\"" + kNoKeyword +
                      "; OS/2 Squish knows it, and loads the DLL \"MaxFeat\""}},
        FindingsCase{{"UnknownWordsAreQuotedAt20Bytes"},
                     Port::Dos,
                     "sysop:x:1000:1000:Sysop:/home/sysop:/bin/sh\nAdress;2:201/329.0 sec\n"s +
                         "x secret;more ; and more\nsecret "s + std::string(70, 'S') + "\n",
                     {},
                     {"SQUISH.CFG:5: warning: \"sysop:x:1000:1000:Sy\"..." + kNoKeyword,
                      "SQUISH.CFG:6: warning: \"Adress\"" + kNoKeyword,
                      "SQUISH.CFG:7: warning: \"x\"" + kNoKeyword,
                      "SQUISH.CFG:8: error: word of 70 bytes overruns Squish's 64-byte word "
                      "buffer and crashes it: \"SSSSSSSSSSSSSSSSSSSS\"...",
                      "SQUISH.CFG:8: warning: \"secret\"" + kNoKeyword}},
        FindingsCase{{"IncludedFileThatIsNoSquishFile"},
                     Port::Dos,
                     "Include shadow\n",
                     {{"shadow", kShadow}},
                     {notSquish("a keyword Squish knows")}},
        FindingsCase{{"RoutingFileThatIsNoSquishFile"},
                     Port::Dos,
                     "Routing shadow\n",
                     {{"shadow", kShadow}},
                     {notSquish("a verb of the routing file")}},
        FindingsCase{{"CompressFileThatIsNoSquishFile"},
                     Port::Dos,
                     "Compress shadow\nPack ZIP 2:201/330\n",
                     {{"shadow", kShadow}},
                     {notSquish("a word of an Archiver block")}},
        // The Unix port keeps the CR of CR LF in the Include's word: the
        // file it names, and every finding that names it, spell the CR out.
        FindingsCase{{"IncludedFileNameWithACr"},
                     Port::Unix,
                     "Include shadow\r\n",
                     {{"shadow\r", kShadow}},
                     {"SQUISH.CFG:5: error: 1 line ends in CR LF, the first here: the Unix port "
                      "keeps the CR at the end of each, here in \"shadow<CR>\"",
                      "SQUISH.CFG:5: warning: this line ends in CR LF, line 1 in LF: the Unix port "
                      "misreads the lines that end in CR LF",
                      "shadow<CR>:1: error: shadow<CR> holds no line that begins with a keyword "
                      "Squish knows: it is not a Squish configuration file, and no other rule "
                      "looks at it"}},
        FindingsCase{{"CheckedFileThatIsNoSquishFile"},
                     Port::Dos,
                     "!" + kShadow,
                     {},
                     {"SQUISH.CFG:1: error: SQUISH.CFG holds no line that begins with a keyword "
                      "Squish knows: it is not a Squish configuration file, and no other rule "
                      "looks at it"}},
        FindingsCase{{"PasswordAtByte4095IsAPasswordLine"},
                     Port::Dos,
                     "Secure\nOrigin " + originText(4088) + "Password 2:201/330 SEC;RET\n",
                     {},
                     {"SQUISH.CFG:6: error: line of 4121 bytes: Squish reads 4095 bytes at a "
                      "time, the line end counted, and takes the rest of the line as a statement "
                      "of its own",
                      "SQUISH.CFG:6: warning: \";\" starts a comment: Squish reads only "
                      "\"Password 2:201/330 (password)\""}},
        FindingsCase{{"SecureAtByte4095SwitchesSecureMode"},
                     Port::Dos,
                     "Password 2:201/330 PW\nOrigin " + originText(4088) + "Secure\n",
                     {},
                     {"SQUISH.CFG:6: error: line of 4101 bytes: Squish reads 4095 bytes at a "
                      "time, the line end counted, and takes the rest of the line as a statement "
                      "of its own"}},
        // Without --unix the paths are DOS paths of another machine: no
        // folder is looked up.
        FindingsCase{{"DosPortLooksUpNoFolder"},
                     Port::Dos,
                     "NetFile /nowhere/in\nOutBound /nowhere/out\nEchoArea A /nowhere/msg/a -f "
                     "2:201/330\nEchoArea B /nowhere/b -$ 2:201/330\n",
                     {},
                     {}},
        // Each missing folder once, where its lack is first an error: the
        // inbound /spool is the outbound's folder too; a relative path is
        // below the checked file's folder.
        FindingsCase{{"UnixFolderOnceWhereItIsNeededFirst"},
                     Port::Unix,
                     "NetFile /spool\nOutBound /spool/out\nEchoArea A /spool/a -$ 2:201/330\n"
                     "NetFile /ftn/in\nEchoArea B msg/b -f 2:201/330\nEchoArea C "
                     "/ftn/sysop's/c/ -f 2:201/330\n",
                     {},
                     {"SQUISH.CFG:6: error: there is no folder \"/spool\": the Unix port makes "
                      "the last folder of the outbound \"/spool/out\" and its .sq folder, but not "
                      "the folders above them, so it cannot write that outbound's mail; create "
                      "it: mkdir -p '/spool'",
                      "SQUISH.CFG:8: warning: there is no inbound folder \"/ftn/in\": Squish "
                      "makes none, so it tosses nothing from it; create it: mkdir -p '/ftn/in'",
                      "SQUISH.CFG:9: error: there is no folder \"msg\": Squish makes the folder "
                      "of the *.MSG area \"B\", but not the folders above it, so it says \"Can't "
                      "create area\" and sets aside the packets that carry its mail, renamed .bad "
                      "as for a wrong password; create it: mkdir -p 'msg'",
                      "SQUISH.CFG:10: error: there is no folder \"/ftn/sysop's\": Squish makes the "
                      "folder of the *.MSG area \"C\", but not the folders above it, so it says "
                      "\"Can't create area\" and sets aside the packets that carry its mail, "
                      "renamed .bad as for a wrong password; create it: mkdir -p "
                      "'/ftn/sysop'\\''s'"}},
        FindingsCase{{"ArcmailAttachKeepsZoneMailInSq"},
                     Port::Dos,
                     "ArcmailAttach\nOutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n",
                     {},
                     {"SQUISH.CFG:7: note: Squish keeps zone 21 mail in \"C:\\FD\\fsxnet.sq\": "
                      "with ArcmailAttach it adds \".sq\" to every zone's outbound folder, and "
                      "makes that folder itself"}},
        FindingsCase{{"CtrlZHidesTheBadArea"},
                     Port::Dos,
                     "!Address 2:201/329.0\r\nDupeArea DUPES C:\\D\r\nRouting route.cfg\r\n\x1A\r\n"
                     "BadArea BAD C:\\B\r\n",
                     {},
                     {"SQUISH.CFG:1: note: lines end in CR LF, which DOS, OS/2 and Windows Squish "
                      "read as line ends; the Unix port keeps the CR in each line: check with "
                      "--unix, convert with sed -i 's/\\r$//' SQUISH.CFG",
                      "SQUISH.CFG:3: error: no BadArea: Squish stops",
                      "SQUISH.CFG:4: warning: Ctrl-Z (0x1A) ends the file for DOS, OS/2 and "
                      "Windows Squish, which read it as text: they never read line 5"}}),
    support::RowName());

}  // namespace
