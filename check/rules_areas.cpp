// The rules on area lines: the tag and path Squish reads, tags declared
// twice, primary addresses, and areas before the first Address.

#include <algorithm>
#include <map>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

std::string cutName(const Statement& s) {
  return s.semicolon != npos ? "\";\"" : "a NUL byte";
}

// "tag "X" and path "Y"", and the links Squish makes of stray words.
std::string areaAsRead(const Statement& s, const Words& strays) {
  const AreaReading area = readArea(s);
  std::string out = area.tag ? "tag " + quoted(*area.tag) : std::string("no tag");
  out += area.path ? " and path " + quoted(*area.path) : std::string(" and no path");
  if (!strays.empty()) {
    out += ", and takes " + quotedList(strays) + (strays.size() == 1 ? " as a link" : " as links");
  }
  return out;
}

void sayFit(const Statement& s, const Say& say, Fit fit) {
  if (!s.isArea()) {
    return;
  }
  const AreaFit found = fitOf(s);
  if (found.fit != fit) {
    return;
  }
  if (fit == Fit::Cut) {
    say(s.line, {cutName(s), areaAsRead(s, {})});
  } else {
    say(s.line, {areaAsRead(s, fit == Fit::Shifted ? found.strays : Words{})});
  }
}

}  // namespace

std::vector<Rule> areaRules() {
  return {
      // Squish takes the first word after the keyword as the tag and the
      // second as the path, whatever they hold.
      {"area-shifted",
       Severity::Error,
       "the tag or the path is empty or holds a blank, tab or backspace: Squish reads {}",
       [](const Statement& s, const RuleContext&, const Say& say) { sayFit(s, say, Fit::Shifted); },
       nullptr,
       {Port::Dos, "EchoArea  C:\\MSG\\TEST -$ -p2:201/329.0\n",
        "1: the tag or the path is empty or holds a blank, tab or backspace: Squish reads tag "
        "\"C:\\MSG\\TEST\" and path \"-$\"",
        "EchoArea TEST -odd -$ -p2:201/329.0\nEchoArea TEST2 C:\\MSG\\TEST2 -$ 2:201/330 331 "
        ".7\n"}},

      {"area-cut",
       Severity::Error,
       "{} cuts the line before the path: Squish reads {}",
       [](const Statement& s, const RuleContext&, const Say& say) { sayFit(s, say, Fit::Cut); },
       nullptr,
       {Port::Dos, "EchoArea TA;G C:\\MSG\\TAG -$ -p2:201/329.0\n",
        "1: \";\" cuts the line before the path: Squish reads tag \"TA\" and no path",
        "EchoArea TAG C:\\MSG\\TAG;X -$ -p2:201/329.0\n"}},

      {"area-blank-edge",
       Severity::Warning,
       "the tag or the path begins or ends with a blank, tab or backspace: Squish reads {} "
       "without it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         sayFit(s, say, Fit::BlankEdge);
       },
       nullptr,
       {Port::Dos, "EchoArea TAG  C:\\MSG\\TAG -$ -p2:201/329.0\n",
        "1: the tag or the path begins or ends with a blank, tab or backspace: Squish reads tag "
        "\"TAG\" and path \"C:\\MSG\\TAG\" without it",
        "EchoArea TAG\tC:\\MSG\\TAG -$ -p2:201/329.0\nEchoArea  TAG  C:\\MSG\\TAG2 -$\n"}},

      {"duplicate-tag",
       Severity::Error,
       "tag {} is already the area on line {}: Squish upper-cases tags and merges this line into "
       "that area",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         std::map<std::string, std::size_t> seen;
         for (const AreaReading& area : ctx.reading.areas) {
           if (!area.tag) {
             continue;
           }
           std::string key(*area.tag);
           std::transform(key.begin(), key.end(), key.begin(), asciiUpper);
           const auto [it, first] = seen.emplace(key, area.statement->line);
           if (!first) {
             say(area.statement->line, {quoted(*area.tag), number(it->second)});
           }
         }
       },
       {Port::Dos, "EchoArea TEST C:\\A -$\nEchoArea test C:\\B -$\n",
        "2: tag \"test\" is already the area on line 1: Squish upper-cases tags and merges this "
        "line into that area",
        "EchoArea TEST C:\\A\nEchoArea TEST2 C:\\B\n"}},

      // An unused AKA is written as 0:0/0.0.
      {"zone-0-primary",
       Severity::Warning,
       "{} is in zone 0: Squish makes it this area's primary address",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (!s.isArea()) {
           return;
         }
         for (const std::string_view flag : readArea(s).flags) {
           const std::optional<std::string_view> primary = primaryAddress(flag);
           if (primary && readAddress(withoutCr(*primary)).zone == 0u) {
             say(s.line, {quoted(flag)});
           }
         }
       },
       nullptr,
       {Port::Dos, "EchoArea TEST C:\\A -$ -p0:0/0.0@\n",
        "1: \"-p0:0/0.0@\" is in zone 0: Squish makes it this area's primary address",
        "EchoArea TEST C:\\A -$ -p2:0/0.0\n"}},

      {"area-before-address",
       Severity::Error,
       "area before any Address: Squish stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         const Reading& r = ctx.reading;
         if (!r.areas.empty() &&
             (r.firstAddress == nullptr || r.firstAddress > r.areas.front().statement)) {
           say(r.areas.front().statement->line, {});
         }
       },
       {Port::Dos, "EchoArea TEST C:\\A\nAddress 2:201/329.0\n",
        "1: area before any Address: Squish stops", "Address 2:201/329.0\nEchoArea TEST C:\\A\n"}},
  };
}

}  // namespace tolvane::check
