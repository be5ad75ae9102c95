// The rules on the file as a whole: what it brings in, what it lacks, and
// the files beside it that Squish opens.

#include <algorithm>
#include <optional>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

std::optional<std::string> besideFile(const RuleContext& ctx, std::string_view name) {
  if (!ctx.options.beside) {
    return std::nullopt;
  }
  return ctx.options.beside(name, ctx.reading.port == Port::Dos);
}

// A Compress file that can be looked for beside the checked one: a plain name.
bool plainName(std::string_view name) {
  return name.find_first_of("/\\:") == npos;
}

bool hasStatement(const Reading& reading, std::string_view keyword) {
  return std::any_of(reading.statements.begin(), reading.statements.end(),
                     [keyword](const Statement& s) { return s.is(keyword); });
}

// Says so at the last line when the file has no `keyword` statement. An
// Include brings in statements this reading does not see: then nothing can
// be said to be missing.
void sayIfMissing(const RuleContext& ctx, const Say& say, std::string_view keyword) {
  if (!hasStatement(ctx.reading, keyword) && !hasStatement(ctx.reading, "Include")) {
    say(ctx.reading.lastLine(), {});
  }
}

}  // namespace

std::vector<Rule> wholeFileRules() {
  return {
      {"include-not-read",
       Severity::Note,
       "Squish also reads {}, which tolvane-check does not: what it holds is not checked, nor "
       "what may be missing",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.is("Include") && s.words.size() > 1) {
           say(s.line, {quoted(s.word(1))});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0\nInclude areas.cfg\n",
        "2: Squish also reads \"areas.cfg\", which tolvane-check does not: what it holds is not "
        "checked, nor what may be missing",
        "Address 2:201/329.0\n; Include areas.cfg\n"}},

      {"no-badarea",
       Severity::Error,
       "no BadArea: Squish stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "BadArea"); },
       {Port::Dos, "Address 2:201/329.0\nDupeArea DUPES C:\\D\n", "2: no BadArea: Squish stops",
        "Address 2:201/329.0\nInclude areas.cfg\n"}},

      {"no-dupearea",
       Severity::Warning,
       "no DupeArea: Squish drops duplicate messages without a trace",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "DupeArea"); },
       {Port::Dos, "Address 2:201/329.0\nBadArea BAD C:\\B\n",
        "2: no DupeArea: Squish drops duplicate messages without a trace",
        "DUPEAREA DUPES C:\\D\n"}},

      {"unlinked-echo-areas",
       Severity::Note,
       "{} without links: Squish tosses their mail but never sends it on; add each area's links "
       "by hand",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         std::size_t count = 0;
         std::size_t first = 0;
         for (const AreaReading& area : ctx.reading.areas) {
           if (area.statement->is("EchoArea") && area.links.empty()) {
             first = count++ == 0 ? area.statement->line : first;
           }
         }
         if (count > 0) {
           say(first, {number(count) + (count == 1 ? " echo area" : " echo areas")});
         }
       },
       {Port::Dos, "EchoArea A C:\\A -$\nEchoArea B C:\\B -$ 2:201/330\nEchoArea C C:\\C -$\n",
        "1: 2 echo areas without links: Squish tosses their mail but never sends it on; add each "
        "area's links by hand",
        "EchoArea A C:\\A -$ 2:201/330\nNetArea N C:\\N\nBadArea B C:\\B\n"}},

      // Squish opens the Compress file from its current directory.
      {"compress-file-missing",
       Severity::Warning,
       "Squish opens {} from its current directory at start and stops when it is missing: there "
       "is none beside {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (s.is("Compress") && s.words.size() > 1 && plainName(s.word(1)) && ctx.options.beside &&
             !besideFile(ctx, s.word(1))) {
           say(s.line, {quoted(s.word(1)), ctx.options.fileName});
         }
       },
       nullptr,
       {Port::Dos,
        "Compress archivers.cfg\n",
        "1: Squish opens \"archivers.cfg\" from its current directory at start and stops when it "
        "is missing: there is none beside SQUISH.CFG",
        "Compress COMPRESS.CFG\n",
        {{"compress.cfg", "Archiver ZIP\n"}}}},

      {"compress-without-archiver",
       Severity::Warning,
       "{} holds no Archiver: Squish stops at start",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (!s.is("Compress") || s.words.size() < 2 || !plainName(s.word(1))) {
           return;
         }
         const std::optional<std::string> bytes = besideFile(ctx, s.word(1));
         if (!bytes) {
           return;
         }
         const Reading archivers = readSquishConfig(*bytes, ctx.reading.port);
         if (std::none_of(archivers.statements.begin(), archivers.statements.end(),
                          [](const Statement& a) { return a.is("Archiver"); })) {
           say(s.line, {quoted(s.word(1))});
         }
       },
       nullptr,
       {Port::Dos,
        "Compress empty.cfg\n",
        "1: \"empty.cfg\" holds no Archiver: Squish stops at start",
        "Compress compress.cfg\n",
        {{"compress.cfg", "Archiver ZIP\n"}, {"empty.cfg", "; no archivers yet\n"}}}},

      {"no-routing",
       Severity::Note,
       "no Routing statement: Squish stops packing mail without one",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "Routing"); },
       {Port::Dos, "Address 2:201/329.0\nBadArea B C:\\B\n",
        "2: no Routing statement: Squish stops packing mail without one", "Routing route.cfg\n"}},
  };
}

}  // namespace tolvane::check
