// The rules on the values of single-valued statements: NetFile's
// directories, Compress's file, OutBound's directory, the paths the Unix port
// reads, and the Origin text.

#include <algorithm>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// The words Squish takes as paths: NetFile's directories, the Compress file,
// the outbound directories, an area's path.
Words pathWords(const Statement& s) {
  // The returned words are views into the statement's text. pathsOf in squish_reading.cpp is a
  // different set: it takes LogFile and leaves out Compress, so a change here does not reach the
  // DOS path count.
  if (s.is("NetFile")) {
    return netFileDirs(s);
  }
  if ((s.is("Compress") || s.is("OutBound")) && s.words.size() > 1) {
    return {s.word(1)};
  }
  if (s.isArea() && s.words.size() > 2) {
    return {s.word(2)};
  }
  return {};
}

}  // namespace

std::vector<Rule> valueRules() {
  return {
      {"missing-value",
       Severity::Warning,
       "{} without {}: Squish has nothing to read for it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // NetFile is not judged by this flag, because "NetFile NoArc" has two words and still no
         // directory; netFileDirs drops NoArc and shows that the list is empty.
         const bool alone = s.words.size() == 1;
         std::string_view what;
         if (s.is("Address") && alone) {
           what = "an address";
         } else if (s.is("NetFile") && netFileDirs(s).empty()) {
           what = "a directory";
         } else if (s.is("OutBound") && alone) {
           what = "a directory";
         } else if ((s.is("Compress") || s.is("Include") || s.is("Routing")) && alone) {
           what = "a file name";
         } else {
           return;
         }
         say(s, {std::string(s.word(0)), std::string(what)});
       },
       nullptr,
       {Port::Dos, "NetFile NoArc\n",
        "1: NetFile without a directory: Squish has nothing to read for it",
        "NetFile NoArc C:\\NOARC\n"}},

      {"value-split",
       Severity::Warning,
       "the {} holds a blank, tab or backspace: Squish splits it into {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // A blank inside one path and a list of several directories look the same once split, so
         // two or more directories are enough for a finding. NoArc is not counted among them.
         if (s.is("NetFile") && netFileDirs(s).size() > 1) {
           say(s, {"directory", quotedList(netFileDirs(s))});
         } else if (s.is("Compress") && s.words.size() > 2) {
           say(s, {"file name", quotedList(wordsFrom(s, 1))});
         } else if (s.is("OutBound") && s.words.size() > 2) {
           const OutboundReading* o = ctx.reading.outboundOf(s);
           // A main OutBound followed by one number, as in "OutBound C:\OUT 2", is taken as a
           // directory with a zone and not as a split name. The CR is removed first because the
           // Unix port can leave it on the last word, where it would fail the digit test.
           const bool zoneOnly = s.words.size() == 3 && allDigits(withoutCr(s.word(2)));
           // Only the first OutBound is judged. On later ones the third word is read as the zone,
           // so extra words there do not show that a directory was split.
           if (o != nullptr && o->main && !zoneOnly) {
             say(s, {"directory", quotedList(wordsFrom(s, 1))});
           }
         }
       },
       nullptr,
       {Port::Dos, "NetFile C:\\MY\tIN\n",
        "1: the directory holds a blank, tab or backspace: Squish splits it into \"C:\\MY\" and "
        "\"IN\"",
        "NetFile NoArc C:\\IN\nCompress compress.cfg\nOutBound C:\\OUT\n"}},

      // Blanks around a single value leave the same word, so a written blank
      // and a blank for alignment look alike: a note.
      {"value-blank-edge",
       Severity::Note,
       "the {} begins or ends with a blank, tab or backspace: Squish reads {} without it",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // With a comment on the line, the blanks before the semicolon are ordinary spacing, so
         // such lines are passed over. The empty test protects words[0] below.
         if (s.semicolon != npos || s.words.empty()) {
           return;
         }
         std::string_view what;
         if (s.is("NetFile") && netFileDirs(s).size() == 1) {
           what = "directory";
         } else if (s.is("Compress") && s.words.size() == 2) {
           what = "file name";
         } else if (const OutboundReading* o =
                        s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
                    o != nullptr &&
                    (o->main ? s.words.size() == 2
                             : s.words.size() == 3 && allDigits(withoutCr(s.word(2))))) {
           what = "directory";
         } else {
           return;
         }
         // The text from the keyword on is compared with its words joined by single spaces, so a
         // doubled blank, a tab or a trailing blank makes the two differ. Blanks before the
         // keyword are outside the comparison.
         if (s.kept.substr(s.words[0].at) != joined(wordsFrom(s, 0))) {
           // For OutBound the directory is always word 1, as the last word may be the zone: in
           // "Outbound C:\FD\fsxnet 21" that would be 21.
           say(s, {std::string(what), quoted(s.word(s.is("OutBound") ? 1 : s.words.size() - 1))});
         }
       },
       nullptr,
       {Port::Dos, "NetFile NoArc C:\\NOARC \n",
        "1: the directory begins or ends with a blank, tab or backspace: Squish reads "
        "\"C:\\NOARC\" without it",
        "NetFile NoArc C:\\NOARC\nOutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\nCompress "
        "compress.cfg ; archivers\n"}},

      {"unix-empty-path",
       Severity::Warning,
       "the Unix port reads the path {} as empty",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port != Port::Unix) {
           return;
         }
         // Each path is judged by itself, so a NetFile with several directories can give several
         // findings on one line.
         for (const std::string_view path : pathWords(s)) {
           if (emptyOnUnix(path)) {
             say(s, {quoted(path)});
           }
         }
       },
       nullptr,
       {Port::Unix, "NetFile C:\\\n", "1: the Unix port reads the path \"C:\\\" as empty",
        "NetFile C:\\IN\nOutBound \\OUT\n"}},

      // One finding for the file: its first such line, and how many.
      {"unix-dos-paths",
       Severity::Warning,
       "{} with a DOS path, the first here: the Unix port drops a drive letter and reads "
       "backslashes as slashes, {} as {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port != Port::Unix) {
           return;
         }
         for (std::size_t i = 0; i < ctx.reading.files.size(); ++i) {
           const SourceFile& file = ctx.reading.files[i];
           // The counts and the first path were gathered by collect() during the first walk; this
           // rule only words them. The count is of statements with a DOS path, not of paths.
           if (file.dosPathLines == 0) {
             continue;
           }
           std::string unix = file.dosPath;
           // The drive goes first and the slashes are turned afterwards: "C:\FD\OUT" becomes
           // "\FD\OUT" and then "/FD/OUT". The size test keeps unix[1] in range for a path of one
           // character.
           if (unix.size() >= 2 && unix[1] == ':') {
             unix.erase(0, 2);
           }
           std::replace(unix.begin(), unix.end(), '\\', '/');
           const std::size_t n = file.dosPathLines;
           say(At{i, file.firstDosPath}, {n == 1 ? std::string("1 line") : number(n) + " lines",
                                          quoted(file.dosPath), quoted(unix)});
         }
       },
       {Port::Unix, "NetFile /ftn/in\nOutBound C:\\FD\\OUT\nNetArea N C:\\FD\\NET\n",
        "2: 2 lines with a DOS path, the first here: the Unix port drops a drive letter and reads "
        "backslashes as slashes, \"C:\\FD\\OUT\" as \"/FD/OUT\"",
        "NetFile /ftn/in\nOutBound /ftn/out\n"}},
  };
}

std::vector<Rule> originRules() {
  return {
      {"origin-leading-blanks",
       Severity::Note,
       "Squish drops the blanks at the start of the Origin text and reads {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.is("Origin") && s.words.size() > 1 &&
             s.words[1].at - s.words[0].text.size() - s.words[0].at > 1) {
           // Quoting runs to the end of the kept text rather than word by word, so blanks inside
           // the Origin text are shown as they stand.
           say(s, {quoted(s.kept.substr(s.words[1].at))});
         }
       },
       nullptr,
       {Port::Dos, "Origin   Lund BBS\n",
        "1: Squish drops the blanks at the start of the Origin text and reads \"Lund BBS\"",
        "Origin Lund\tBBS\nOrigin\tLund BBS\n"}},
  };
}

}  // namespace tolvane::check
