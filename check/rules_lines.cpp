// The rules on how Squish takes a line apart: its length, the NUL and ";"
// cuts, the words, the line ends and the keyword.

#include <algorithm>
#include <optional>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// Looks for "/" alone: "etc/SQUISH.CFG" gives "SQUISH.CFG", while a path without a "/", such as
// one written with backslashes, comes back whole. A path that ends in "/" gives an empty string.
std::string lastName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A file name as a POSIX shell takes it, quoted when it has to be.
std::string shellWord(std::string_view name) {
  // all_of is true for an empty range, so the empty name has to be ruled out first; it then comes
  // out as a pair of quotes and stays one word in the command. The ranges are spelt out so that
  // the locale has no say in what counts as a letter.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '+';
  });
  // A leading "-" would be read as an option even inside quotes. Such a name takes the quoted
  // branch, which puts "./" in front: -a.cfg becomes ./'-a.cfg'.
  if (plain && !name.starts_with('-')) {
    return std::string(name);
  }
  std::string out = name.starts_with('-') ? "./'" : "'";
  for (const char c : name) {
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and opens the string again: it's becomes 'it'\''s'.
    out += c == '\'' ? std::string("'\\''") : spelt(std::string_view(&c, 1));
  }
  return out + "'";
}

// Whether a finding may quote the statement's text: it begins with a
// keyword some build of Squish knows, or holds no word at all.
bool quotable(const Statement& s) {
  // The rules on NUL bytes and on ";" inside a value ask this before they report, so a line that
  // begins with an unknown word gets neither finding.
  return s.words.empty() || s.known();
}

// Where a Ctrl-Z leaves Squish's reading: the rest of its line, the lines
// after it, or both.
std::string unread(const SourceFile& file) {
  std::string out = file.ctrlZRestOfLine ? "the rest of this line" : "";
  if (file.linesInAll > file.ctrlZLine) {
    const std::size_t first = file.ctrlZLine + 1;
    out += out.empty() ? "" : " and ";
    out += first == file.linesInAll ? "line " + number(first)
                                    : "lines " + number(first) + " to " + number(file.linesInAll);
  }
  return out;
}

// The library the Unix port loads for a Feature32 line: "lib", the name in
// lower case, ".so".
std::string featureLibrary(std::string_view name) {
  // Lowers A to Z alone, whatever the locale, and lets other bytes through. A "/" therefore stays
  // where it is, and "lib" goes before the folder, not the file: feat/MaxFeat gives
  // libfeat/maxfeat.so.
  std::string out = "lib";
  for (const char c : name) {
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out + ".so";
}

// A Feature32 line's name, for the Unix port, when the line gives one with
// or without a "/".
std::optional<std::string_view> featureName(const Statement& s, const RuleContext& ctx,
                                            bool slash) {
  // The word count is tested here because word(1) is read next; a bare Feature32 line has no name
  // and gives no result.
  if (ctx.reading.port != Port::Unix || !s.is("Feature32") || s.words.size() < 2) {
    return std::nullopt;
  }
  // The Unix port keeps the CR of a CR LF line, which would otherwise end up in the middle of the
  // library name, before ".so".
  const std::string_view name = withoutCr(s.word(1));
  // `slash` says which kind of name the caller wants. The two feature32 rules pass opposite
  // values, so one line can set off one of them but not both. The result is a view and must not
  // outlive the text it points into.
  return (name.find('/') != npos) == slash ? std::optional(name) : std::nullopt;
}

// Builds the long lines of the examples below; zero times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

}  // namespace

// Each rule has either a function that gets one statement at a time or one that looks at the whole
// reading, and nullptr in the other place. The values given to `say` fill the {} of the message in
// order, so their number and order must follow the text. The example at the end holds the port, a
// text that sets the rule off, the finding with its line number, and a text that does not set it
// off.
std::vector<Rule> lineRules() {
  return {
      {"line-too-long",
       Severity::Error,
       "line of {} bytes: Squish reads 4095 bytes at a time, the line end counted, and takes the "
       "rest of the line as a statement of its own",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // Picks the first piece of a line that was read in several, so a long line gives one
         // finding however many pieces it has. "Origin " and 4088 letters make 4095 bytes, and the
         // LF is one too many. With 4087 letters the line fits, and so does the longer one when
         // the file ends without a line end.
         if (!s.continued && !s.lastPiece) {
           say(s, {number(s.lineLength)});
         }
       },
       nullptr,
       {Port::Dos, "Origin " + std::string(4088, 'x') + "\n",
        "1: line of 4095 bytes: Squish reads 4095 bytes at a time, the line end counted, and takes "
        "the rest of the line as a statement of its own",
        "Origin " + std::string(4087, 'x') + "\r\n" + "Origin " + std::string(4088, 'x')}},

      {"nul-byte",
       Severity::Warning,
       "NUL byte: Squish reads the line only up to it, as {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // npos stands for no NUL. In the example 41 lines of 100 bytes put the NUL beyond byte
         // 4100. The string there is built with its length, 18, because a plain literal would end
         // at the NUL.
         if (s.nul != npos && quotable(s)) {
           say(s, {quoted(shown(s, s.text.substr(0, s.nul)))});
         }
       },
       nullptr,
       // Past the first 4096 bytes, where a NUL does not make it a binary file.
       {Port::Dos,
        repeated(std::string(99, ';') + "\n", 41) + std::string("NetFile C:\\IN\0BOX\n", 18),
        "42: NUL byte: Squish reads the line only up to it, as \"NetFile C:\\IN\"",
        "NetFile C:\\IN\n"}},

      // A ";" inside a word, or anywhere in the Origin text, which Squish
      // takes whole from the line: the value itself is cut.
      {"semicolon-in-value",
       Severity::Warning,
       "\";\" starts a comment: Squish reads only {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.semicolon == npos || !quotable(s)) {
           return;
         }
         // The position is tested before the byte in front of it is read, so a line that starts
         // with ";" is passed over. In C:\IN;OUT the byte before ";" is "N", which is no
         // separator, so the value is cut and reported. For Origin the place of the ";" does not
         // matter.
         if (s.is("Origin") || (s.semicolon > 0 && !isSeparator(s.text[s.semicolon - 1]))) {
           say(s, {quoted(shown(s, s.kept))});
         }
       },
       nullptr,
       {Port::Dos, "Origin Tolvane BBS; Lund\n",
        "1: \";\" starts a comment: Squish reads only \"Origin Tolvane BBS\"",
        "; the origin line\nNetFile C:\\IN ; inbound\n"}},

      // After a blank the ";" looks like a comment; it still cuts a value
      // that holds " ;".
      {"comment-after-value",
       Severity::Note,
       "Squish reads the rest of the line from \";\" on as a comment and keeps {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // This is the other half of semicolon-in-value: Origin lines and a ";" right after a
         // letter belong there, so no line gets both findings. Position 0 needs no test of its
         // own, because a known keyword has to stand before the ";".
         if (s.semicolon != npos && s.known() && !s.is("Origin") &&
             isSeparator(s.text[s.semicolon - 1])) {
           say(s, {quoted(shown(s, s.kept))});
         }
       },
       nullptr,
       {Port::Dos, "NetFile C:\\IN ; inbound\n",
        "1: Squish reads the rest of the line from \";\" on as a comment and keeps \"NetFile "
        "C:\\IN \"",
        "; a comment\n  ; an indented one\n"}},

      {"word-too-long",
       Severity::Error,
       "word of {} bytes overruns Squish's 64-byte word buffer and crashes it: {}...",
       [](const Statement& s, const RuleContext&, const Say& say) {
         for (const Word& w : s.words) {
           if (w.text.size() >= kWordBuffer) {
             say(s, {number(w.text.size()),
                     quoted(s.known() ? shown(s, w.text.substr(0, 24))
                                      : std::string(w.text.substr(0, kUnknownShown)))});
             // One finding for a statement is enough; later long words in it are not reported.
             return;
           }
         }
       },
       nullptr,
       {Port::Dos, "OutBound C:\\" + std::string(61, 'O') + "\n",
        "1: word of 64 bytes overruns Squish's 64-byte word buffer and crashes it: "
        "\"C:\\OOOOOOOOOOOOOOOOOOOOO\"...",
        "OutBound C:\\" + std::string(60, 'O') + "\nOrigin BBS ;" + std::string(70, 'x') + "\n"}},

      {"too-many-words",
       Severity::Error,
       "{} words overrun Squish's table of 128 words and crash it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // The keyword counts as a word: Origin with 126 more makes 127 and passes, with 127 more
         // it makes 128 and is reported.
         if (s.words.size() >= kWordTable) {
           say(s, {number(s.words.size())});
         }
       },
       nullptr,
       {Port::Dos, "Origin" + repeated(" w", 127) + "\n",
        "1: 128 words overrun Squish's table of 128 words and crash it",
        "Origin" + repeated(" w", 126) + "\n"}},

      {"crlf",
       Severity::Note,
       "lines end in CR LF, which DOS, OS/2 and Windows Squish read as line ends; the Unix port "
       "keeps the CR in each line: check with --unix, convert with sed -i 's/\\r$//' {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // The message advises a check with --unix, which has no point when the reading already
         // follows the Unix port.
         if (ctx.reading.port != Port::Dos) {
           return;
         }
         for (std::size_t i = 0; i < ctx.reading.files.size(); ++i) {
           const SourceFile& file = ctx.reading.files[i];
           // firstCrlf is 0 when no line ends in CR LF. The finding stands once for each file, at
           // its first such line.
           if (file.firstCrlf != 0 && !file.routing && !file.binary) {
             // The name goes into a command meant for pasting, hence the quoting. The folder is
             // dropped, so the command fits a shell that is in the file's own folder.
             say(At{i, file.firstCrlf}, {shellWord(lastName(file.name))});
           }
         }
       },
       {Port::Dos, "BinkPoint\r\n",
        "1: lines end in CR LF, which DOS, OS/2 and Windows Squish read as line ends; the Unix "
        "port keeps the CR in each line: check with --unix, convert with sed -i 's/\\r$//' "
        "SQUISH.CFG",
        "BinkPoint\n"}},

      // One finding for the file: its first such line, and how many.
      {"crlf-unix",
       Severity::Error,
       "{} in CR LF, the first here: the Unix port keeps the CR at the end of each, here in {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const SourceFile& file = ctx.reading.files[s.file];
         // The CR sits at the very end of the line, so it is looked for in the last piece. A
         // comment takes the CR with it: "Compress compress.cfg ; archivers" leaves none in the
         // kept part.
         if (s.line == file.firstCrKept && s.lastPiece && s.kept.ends_with('\r')) {
           const std::size_t n = file.crKeptLines;
           // The CR counts as part of a word, as "compress.cfg<CR>" in the example shows. Kept
           // text that ends in CR therefore has at least one word, and back() has something to
           // return.
           const std::string_view last = s.words.back().text;
           say(s, {n == 1 ? std::string("1 line ends") : number(n) + " lines end",
                   s.known() ? quoted(shown(s, last)) : unknownWord(last)});
         }
       },
       nullptr,
       {Port::Unix, "Compress compress.cfg\r\nBinkPoint\r\n",
        "1: 2 lines end in CR LF, the first here: the Unix port keeps the CR at the end of each, "
        "here in \"compress.cfg<CR>\"",
        "Compress compress.cfg ; archivers\r\nBinkPoint\n"}},

      {"mixed-line-ends",
       Severity::Warning,
       "this line ends in {}, line {} in {}: the Unix port misreads the lines that end in CR LF",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         for (std::size_t i = 0; i < ctx.reading.files.size(); ++i) {
           const SourceFile& file = ctx.reading.files[i];
           if (file.firstMixed == 0 || file.routing || file.binary) {
             continue;
           }
           const bool firstCrlf = file.firstCrlf != 0 && file.firstCrlf < file.firstMixed &&
                                  (file.firstLf == 0 || file.firstCrlf < file.firstLf);
           const std::size_t first = firstCrlf ? file.firstCrlf : file.firstLf;
           say(At{i, file.firstMixed},
               {firstCrlf ? "LF" : "CR LF", number(first), firstCrlf ? "CR LF" : "LF"});
         }
       },
       {Port::Dos, "BinkPoint\r\nBinkPoint\n",
        "2: this line ends in LF, line 1 in CR LF: the Unix port misreads the lines that end in "
        "CR LF",
        "BinkPoint\r\nBinkPoint\r\nBinkPoint"}},

      // The DOS, OS/2 and Windows builds read text: the first Ctrl-Z ends it.
      {"ctrl-z",
       Severity::Warning,
       "Ctrl-Z (0x1A) ends the file for DOS, OS/2 and Windows Squish, which read it as text: they "
       "never read {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port != Port::Dos) {
           return;
         }
         for (std::size_t i = 0; i < ctx.reading.files.size(); ++i) {
           const SourceFile& file = ctx.reading.files[i];
           // A Ctrl-Z that has nothing but blank lines and another Ctrl-Z after it gives no
           // finding, as the last example text shows.
           if (file.ctrlZLine != 0 && !file.binary && !file.foreign) {
             say(At{i, file.ctrlZLine}, {unread(file)});
           }
         }
       },
       {Port::Dos,
        "Address 2:201/329.0\r\n\x1A"
        "Include NODES.CFG\r\nBinkPoint\r\n",
        "2: Ctrl-Z (0x1A) ends the file for DOS, OS/2 and Windows Squish, which read it as text: "
        "they never read the rest of this line and line 3",
        "Address 2:201/329.0\r\n\x1A\r\n\r\n\x1A"}},

      {"unknown-keyword",
       Severity::Warning,
       "{} is no keyword Squish knows: it prints \"Invalid command in SQUISH.CFG\" and ignores "
       "the line{}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // The port matters here: Feature32 is a keyword for the Unix port, so there the line
         // leaves at this point and the feature32 rules below deal with it.
         if (s.words.empty() || isSquishKeyword(s.word(0), ctx.reading.port)) {
           return;
         }
         // Stays empty for other words, so that the second {} of the message adds nothing.
         std::string os2;
         if (sameLetters(s.word(0), "Feature32")) {
           os2 = s.words.size() > 1
                     ? "; OS/2 Squish knows it, and loads the DLL " + quoted(s.word(1))
                     : "; OS/2 Squish knows it, and loads the DLL it names";
         }
         say(s, {unknownWord(s.word(0)), os2});
       },
       nullptr,
       {Port::Dos, "BinkPoint\nAdress 2:201/329.0\n",
        "2: \"Adress\" is no keyword Squish knows: it prints \"Invalid command in SQUISH.CFG\" "
        "and ignores the line",
        "aDDRESS 2:201/329.0\noutbound C:\\OUT\n"}},

      // Only OS/2 Squish and the Unix port know Feature32: the Unix port
      // loads "lib" + the name in lower case + ".so".
      {"feature32-library",
       Severity::Note,
       "the Unix port loads {} for this line, found through the system's library path",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // The name is without a "/" here: MaxFeat gives libmaxfeat.so.
         if (const std::optional<std::string_view> name = featureName(s, ctx, false)) {
           say(s, {quoted(featureLibrary(*name))});
         }
       },
       nullptr,
       {Port::Unix, "Feature32 MaxFeat\n",
        "1: the Unix port loads \"libmaxfeat.so\" for this line, found through the system's "
        "library path",
        "Feature32\nFeature32 feat/MaxFeat\n"}},

      {"feature32-path",
       Severity::Warning,
       "the name holds \"/\", so the Unix port loads {} from a path relative to Squish's own "
       "folder, not through the system's library path: whoever may write there chooses the code "
       "Squish runs",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (const std::optional<std::string_view> name = featureName(s, ctx, true)) {
           say(s, {quoted(featureLibrary(*name))});
         }
       },
       nullptr,
       {Port::Unix, "Feature32 feat/MaxFeat\n",
        "1: the name holds \"/\", so the Unix port loads \"libfeat/maxfeat.so\" from a path "
        "relative to Squish's own folder, not through the system's library path: whoever may "
        "write there chooses the code Squish runs",
        "Feature32 MaxFeat\n"}},
  };
}

}  // namespace tolvane::check
