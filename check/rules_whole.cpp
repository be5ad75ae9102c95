// The rules on the configuration as a whole: the files it brings in, what it
// lacks, and the files beside it that Squish opens.

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// Whether what the reading lacks is missing: every Include followed, and
// something to read in the checked file.
bool wholeKnown(const Reading& reading) {
  // files[0] is the checked file, which readConfiguration holds before anything else. An empty,
  // binary or foreign one has its own rule, and saying that it also lacks BadArea or Routing would
  // only repeat the cause.
  const SourceFile& first = reading.files[0];
  return reading.wholeRead() && !first.bytes.empty() && !first.binary && !first.foreign;
}

// Says so at the last line of the checked file when nothing Squish reads
// holds a `keyword` statement.
void sayIfMissing(const RuleContext& ctx, const Say& say, std::string_view keyword) {
  // The count covers the included files too, since collect() adds up keywords over the whole walk.
  // An absence has no line of its own, hence the last line: a file of two lines gives "2: no
  // BadArea".
  if (ctx.reading.count(keyword) == 0 && wholeKnown(ctx.reading)) {
    say(At{0, ctx.reading.lastLine()}, {});
  }
}

template <typename Each>
void forEachInclude(const Reading& reading, IncludeReading::Kind kind, Each&& each) {
  for (const IncludeReading& include : reading.includes()) {
    if (include.kind == kind) {
      each(include);
    }
  }
}

// What became of the file an Include, Compress or Routing statement names,
// when it was looked up.
struct Named {
  IncludeReading::Kind kind;
  std::string_view why;
};
std::optional<Named> namedBy(const Statement& s, const RuleContext& ctx) {
  // Without a file lookup nothing can be said about what lies beside the checked file, so the
  // rules built on this stay quiet. The size test ensures that the statement names a file at all.
  if (ctx.options.files == nullptr || s.words.size() < 2) {
    return std::nullopt;
  }
  // Includes are followed during the walk and the other two are opened after it, so they are kept
  // in different lists. Both lookups need a Statement that carries its place in the reading, as
  // forEachStatement supplies.
  if (s.is("Include")) {
    if (const IncludeReading* include = ctx.reading.includeOf(s)) {
      return Named{include->kind, include->why};
    }
  } else if (s.is("Compress") || s.is("Routing")) {
    if (const squishcfg::Opened* opened = ctx.reading.openedOf(s)) {
      return Named{opened->kind, opened->why};
    }
  }
  return std::nullopt;
}

// Why a file that Squish opens by name cannot be had beside the checked
// one, or nothing when it is there or is not looked up.
std::optional<std::string> whyMissing(const Statement& s, const RuleContext& ctx) {
  // Only Missing and Unreadable give a reason. A planted file gets none here, so file-missing and
  // file-planted do not both report the same statement.
  const std::optional<Named> named = namedBy(s, ctx);
  if (named && named->kind == IncludeReading::Kind::Missing) {
    return "there is none beside " + spelt(ctx.options.fileName);
  }
  if (named && named->kind == IncludeReading::Kind::Unreadable) {
    return "the one beside " + spelt(ctx.options.fileName) + " cannot be read (" +
           std::string(named->why) + ")";
  }
  return std::nullopt;
}

// What a file of the reading is read as, for a file that is none.
std::string readAs(const SourceFile& file) {
  // openNamedFiles sets these flags on files it adds itself. The checked file and its includes
  // have neither and are described by the last case.
  return file.routing    ? "a verb of the routing file"
         : file.compress ? "a word of an Archiver block"
                         : "a keyword Squish knows";
}

}  // namespace

// Each rule fills one of the two callbacks before its example and leaves the other null: the first
// is called with a statement, the second with the context alone. The example gives the port, a
// configuration, the exact finding expected, a configuration that must stay quiet and, where
// needed, the files beside it. Changing a message therefore means changing its example too.
std::vector<Rule> wholeFileRules() {
  return {
      // A NUL so early is no text: a FASTECHO.CFG given by mistake, say.
      {"binary-file",
       Severity::Error,
       "{} holds a NUL byte in its first 4096 bytes: it is no text file, and Squish cannot read "
       "its configuration from it; no other rule looks at it",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         for (std::size_t i = 0; i < ctx.reading.files.size(); ++i) {
           if (ctx.reading.files[i].binary) {
             say(At{i, 1}, {spelt(ctx.reading.files[i].name)});
           }
         }
       },
       {Port::Dos, std::string("Address 2:201/329.0\n\0\0\0", 23),
        "1: SQUISH.CFG holds a NUL byte in its first 4096 bytes: it is no text file, and Squish "
        "cannot read its configuration from it; no other rule looks at it",
        std::string(4096, ';') + std::string("\n\0", 2)}},

      // Words, but none that Squish reads in such a file: /etc/shadow, say,
      // reached by a name. Nothing of it is quoted.
      {"not-squish-file",
       Severity::Error,
       "{} holds no line that begins with {}: it is not a Squish configuration file, and no "
       "other rule looks at it",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         for (std::size_t i = 0; i < ctx.reading.files.size(); ++i) {
           const SourceFile& file = ctx.reading.files[i];
           // A file without any words is not foreign, which is why empty.cfg in the quiet example
           // passes. readAs names the kind of word that was looked for, as it differs between the
           // configuration, a routing file and a Compress file.
           if (file.foreign) {
             say(At{i, 1}, {spelt(file.name), readAs(file)});
           }
         }
       },
       {Port::Dos,
        "Address 2:201/329.0\nInclude passwd\n",
        "passwd:1: passwd holds no line that begins with a keyword Squish knows: it is not a "
        "Squish configuration file, and no other rule looks at it",
        "Address 2:201/329.0\nInclude empty.cfg\nRouting route.cfg\nCompress compress.cfg\n",
        {{"passwd", "root:x:0:0:root:/root:/bin/sh\nsysop:x:1000:1000::/home/sysop:/bin/sh\n"},
         {"empty.cfg", "; nothing yet\n\n"},
         {"route.cfg", "\n; a comment\nsend crash 2:201/330\n"},
         {"compress.cfg", "  archiver ZIP\n"}}}},

      {"empty-file",
       Severity::Error,
       "{} is empty: Squish finds no Address, BadArea or anything else in it and stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // Only the checked file is tested. An included file may be empty without stopping
         // anything, as the quiet example shows.
         if (ctx.reading.files[0].bytes.empty()) {
           say(At{0, 1}, {spelt(ctx.reading.files[0].name)});
         }
       },
       {Port::Dos,
        "",
        "1: SQUISH.CFG is empty: Squish finds no Address, BadArea or anything else "
        "in it and stops",
        "Include empty.cfg\n",
        {{"empty.cfg", ""}}}},

      // Squish reads an included file at the Include, as if its lines stood
      // there; reading one from within itself never ends.
      {"include-loop",
       Severity::Error,
       "{} is already being read here: Squish reads it from within itself again and again until "
       "it crashes",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // The finding stands at the Include that closes the loop, while the name shown is that of
         // the file already open. In the example, "Include Loop.Cfg" is reported as loop.cfg.
         // Reading one file twice in turn, like nodes.cfg in the quiet example, is no loop.
         forEachInclude(ctx.reading, IncludeReading::Kind::Loop, [&](const IncludeReading& i) {
           say(i.at, {spelt(ctx.reading.files[i.file].name)});
         });
       },
       {Port::Dos,
        "Address 2:201/329.0\nInclude loop.cfg\n",
        "loop.cfg:2: loop.cfg is already being read here: Squish reads it from within itself "
        "again and again until it crashes",
        "Address 2:201/329.0\nInclude nodes.cfg\nInclude nodes.cfg\n",
        {{"loop.cfg", "BinkPoint\nInclude Loop.Cfg\n"},
         {"nodes.cfg", "Include areas.cfg\n"},
         {"areas.cfg", "BinkPoint\n"}}}},

      {"include-not-looked-up",
       Severity::Note,
       "Squish also reads {}, which tolvane-check does not look up (it names a drive or starts at "
       "the root): what it holds is not checked, nor what may be missing",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         forEachInclude(ctx.reading, IncludeReading::Kind::NotLookedUp,
                        [&](const IncludeReading& i) { say(i.at, {quoted(i.name)}); });
       },
       {Port::Dos,
        "Address 2:201/329.0\nInclude C:\\SQUISH\\areas.cfg\n",
        "2: Squish also reads \"C:\\SQUISH\\areas.cfg\", which tolvane-check does not look up (it "
        "names a drive or starts at the root): what it holds is not checked, nor what may be "
        "missing",
        "Address 2:201/329.0\nInclude sq\\areas.cfg\n",
        {{"SQ/AREAS.CFG", "BinkPoint\n"}}}},

      {"include-too-much",
       Severity::Error,
       "tolvane-check reads at most {}: {} and what it brings in are not checked",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // Once the overall limits are reached, further Includes can fail for the same reason, so
         // only the first is reported. std::exchange returns the old value while setting the flag,
         // and the && before it keeps other kinds from setting it. A file that is too large by
         // itself is reported each time.
         bool pastLimits = false;
         for (const IncludeReading& i : ctx.reading.includes()) {
           if (i.kind == IncludeReading::Kind::TooLarge) {
             say(i.at, {"2 MiB a file", quoted(i.name)});
           } else if (i.kind == IncludeReading::Kind::TooMuch && !std::exchange(pastLimits, true)) {
             say(i.at, {"64 files and 8 MiB in all", quoted(i.name)});
           }
         }
       },
       {Port::Dos,
        "Address 2:201/329.0\nInclude big.cfg\n",
        "2: tolvane-check reads at most 2 MiB a file: \"big.cfg\" and what it brings in are not "
        "checked",
        "Address 2:201/329.0\nInclude small.cfg\n",
        {{"big.cfg", std::string((2u << 20) + 1, ';')}, {"small.cfg", ";\n"}}}},

      {"no-badarea",
       Severity::Error,
       "no BadArea: Squish stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "BadArea"); },
       {Port::Dos,
        "Address 2:201/329.0\nDupeArea DUPES C:\\D\n",
        "2: no BadArea: Squish stops",
        "Address 2:201/329.0\nInclude areas.cfg\n",
        {{"areas.cfg", "BadArea BAD C:\\B\n"}}}},

      {"no-dupearea",
       Severity::Warning,
       "no DupeArea: Squish drops duplicate messages without a trace",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "DupeArea"); },
       {Port::Dos, "Address 2:201/329.0\nBadArea BAD C:\\B\n",
        "2: no DupeArea: Squish drops duplicate messages without a trace",
        "DUPEAREA DUPES C:\\D\n"}},

      // Over all the declarations of each tag.
      {"unlinked-echo-areas",
       Severity::Note,
       "{} without links: Squish tosses their mail but never sends it on; tolvane-nodes writes "
       "each area's links from FastEcho's node records, or their links are passive: see "
       "NODES.CFG's comments",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // For each tag, this holds its first declaration and whether any declaration has links.
         // Two passes are needed because the links may come later: in the quiet example A has none
         // in the checked file and gets one from nodes.cfg.
         std::map<std::string, std::pair<const AreaReading*, bool>> tags;
         for (const AreaReading& area : ctx.reading.areas) {
           auto& [first, linked] = tags[area.tagKey()];
           // A new map entry starts as a null pointer and false, so the first declaration met is
           // the one kept. The pointers stay valid because reading.areas does not change here.
           if (first == nullptr) {
             first = &area;
           }
           linked = linked || !area.links.empty();
         }
         std::size_t count = 0;
         std::optional<At> at;
         for (const AreaReading& area : ctx.reading.areas) {
           const auto& [first, linked] = tags[area.tagKey()];
           // Comparing addresses counts each tag once, at its first declaration, and only if that
           // is an EchoArea. With A and C unlinked and B linked, the count is 2 and the finding
           // stands at A's line.
           if (first == &area && area.is("EchoArea") && !linked) {
             if (count++ == 0) {
               at = area.at;
             }
           }
         }
         if (count > 0) {
           // at is set together with the first count, so it holds a value whenever count is above
           // zero.
           say(*at, {number(count) + (count == 1 ? " echo area" : " echo areas")});
         }
       },
       {Port::Dos,
        "EchoArea A C:\\A -$\nEchoArea B C:\\B -$ 2:201/330\nEchoArea C C:\\C -$\n",
        "1: 2 echo areas without links: Squish tosses their mail but never sends it on; "
        "tolvane-nodes writes each area's links from FastEcho's node records, or their links are "
        "passive: see NODES.CFG's comments",
        "EchoArea A C:\\A -$\nNetArea N C:\\N\nBadArea B C:\\B\nInclude nodes.cfg\n",
        {{"nodes.cfg", "EchoArea A C:\\A -$ 2:201/330\n"}}}},

      // Squish opens these files from its current directory; a name with
      // folders is looked up one folder at a time.
      {"file-missing",
       Severity::Warning,
       "Squish opens {} from its current directory at start and stops when it is missing: {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // This covers Include, Compress and Routing alike, through namedBy. The quiet example
         // relies on names being found whatever their letter case.
         if (const std::optional<std::string> why = whyMissing(s, ctx)) {
           say(s, {quoted(s.word(1)), *why});
         }
       },
       nullptr,
       {Port::Dos,
        "Compress archivers.cfg\n",
        "1: Squish opens \"archivers.cfg\" from its current directory at start and stops when it "
        "is missing: there is none beside SQUISH.CFG",
        "Compress COMPRESS.CFG\nInclude sq\\Nodes.Cfg\nRouting route.cfg\n",
        {{"compress.cfg", "Archiver ZIP\n"}, {"SQ/NODES.CFG", ";\n"}, {"ROUTE.CFG", ";\n"}}}},

      // Another user's file in a shared folder could lead Squish's reading
      // anywhere; tolvane-check does not read it.
      {"file-planted",
       Severity::Error,
       "Squish opens {}, but {}: another user may have put it there, and tolvane-check does not "
       "read it",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const std::optional<Named> named = namedBy(s, ctx);
         // The example cannot show a planted file by its content, so it passes the kind and the
         // reason as a separate entry after the ordinary files.
         if (named && named->kind == IncludeReading::Kind::Planted) {
           say(s, {quoted(s.word(1)), std::string(named->why)});
         }
       },
       nullptr,
       {Port::Dos,
        "Routing route.cfg\n",
        "1: Squish opens \"route.cfg\", but it belongs to mallory in a shared folder: another "
        "user may have put it there, and tolvane-check does not read it",
        "Compress compress.cfg\nInclude sq\\Nodes.Cfg\nRouting quiet.cfg\n",
        {{"compress.cfg", "Archiver ZIP\n"}, {"SQ/NODES.CFG", ";\n"}, {"quiet.cfg", ";\n"}},
        {{"route.cfg", FoundFile::Kind::Planted, "it belongs to mallory in a shared folder"}}}},

      {"compress-without-archiver",
       Severity::Warning,
       "{} holds no Archiver: Squish stops at start",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         for (const CompressReading& c : ctx.reading.compresses) {
           // The order ties the statement to its Compress reading. found is true only for a file
           // that was read and is neither binary nor foreign, so a file of comments is reported
           // here, while one without any known word is left to not-squish-file.
           if (c.order == s.order && c.found && c.archivers.empty()) {
             say(s, {quoted(c.name)});
           }
         }
       },
       nullptr,
       {Port::Dos,
        "Compress empty.cfg\n",
        "1: \"empty.cfg\" holds no Archiver: Squish stops at start",
        "Compress compress.cfg\n",
        {{"compress.cfg", "Archiver ZIP\n"}, {"empty.cfg", "; no archivers yet\n"}}}},

      {"no-routing",
       Severity::Warning,
       "no Routing statement: Squish 1.12 has no default routing file, so \"squish squash\" stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "Routing"); },
       {Port::Dos,
        "Address 2:201/329.0\nBadArea B C:\\B\n",
        "2: no Routing statement: Squish 1.12 has no default routing file, so \"squish squash\" "
        "stops",
        "Include nodes.cfg\n",
        {{"nodes.cfg", "Routing route.cfg\n"}}}},
  };
}

}  // namespace tolvane::check
