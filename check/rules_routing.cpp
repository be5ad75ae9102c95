// The rules on the routing file, as Squish's routing reader takes it.

#include <algorithm>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// Any of the five is accepted at any position, so a second flavour on a line is no unknown word
// either. Letter case does not count: the quiet example of route-unknown-word writes "crash" in
// lower case.
bool isFlavour(std::string_view word) {
  for (const std::string_view f : {"Hold", "Crash", "Express", "Direct", "Normal"}) {
    if (sameLetters(word, f)) {
      return true;
    }
  }
  return false;
}

// ASCII only and free of the locale. A byte above 127 is no letter, so a word that starts with one
// ends the scan in route-unknown-word.
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The routing files of an example: route.cfg for the finding, quiet.cfg for
// none.
RuleExample::Files routeBeside(std::string finding, std::string quiet) {
  return {{"route.cfg", std::move(finding)}, {"quiet.cfg", std::move(quiet)}};
}

}  // namespace

// These rules leave both callbacks before the example null and give one after it. It takes a
// RouteLine as forEachRouteLine builds it: one piece of a line, with the Define replacements
// already made.
std::vector<Rule> routingRules() {
  const std::string routing = "Routing route.cfg\n";
  const std::string quiet = "Routing quiet.cfg\n";
  return {
      {"route-line-too-long",
       Severity::Warning,
       "line of {} bytes: Squish's routing reader takes 255 bytes at a time and reads the rest as "
       "a line of its own",
       nullptr,
       nullptr,
       {Port::Dos, routing,
        "route.cfg:1: line of 256 bytes: Squish's routing reader takes 255 "
        "bytes at a time and reads the rest as a line of its own",
        quiet,
        routeBeside("Send Crash " + std::string(245, '1') + "\n",
                    "Send Crash " + std::string(243, '1') + "\r\n")},
       [](const RouteLine& r, const RuleContext&, const Say& say) {
         // Each piece of a split line carries the length of the whole line, so only the first
         // piece reports it. The finding example has 11 + 245 = 256 bytes; the quiet one has 11 +
         // 243 and a CR, which stays within 255.
         if (!r.continued && r.length > kRouteLineBytes) {
           say(r, {number(r.length)});
         }
       }},

      {"route-word-too-long",
       Severity::Error,
       "word of {} bytes overruns the routing reader's 64-byte word buffer and crashes Squish: "
       "{}...",
       nullptr,
       nullptr,
       {Port::Dos, routing,
        "route.cfg:1: word of 64 bytes overruns the routing reader's 64-byte word buffer and "
        "crashes Squish: \"CCCCCCCCCCCCCCCCCCCCCCCC\"...",
        quiet, routeBeside("Send " + std::string(64, 'C') + "\n", "Send " + std::string(63, '1'))},
       [](const RouteLine& r, const RuleContext&, const Say& say) {
         for (const std::string_view w : r.words) {
           // The test is >= because 64 characters leave no room for a closing NUL in a 64-byte
           // buffer, while 63 do. The first such word ends the search, so a piece gives at most
           // one finding.
           if (w.size() >= kRouteWordBuffer) {
             say(r, {number(w.size()), quoted(w.substr(0, r.hasVerb() ? 24 : kUnknownShown))});
             return;
           }
         }
       }},

      // Addresses come from words 2 to 63; words after the 64th are dropped.
      {"route-too-many-words",
       Severity::Warning,
       "{} words: Squish reads addresses from words 2 to 63 only, and leaves out {} and what "
       "follows",
       nullptr,
       nullptr,
       {Port::Dos, routing,
        "route.cfg:1: 64 words: Squish reads addresses from words 2 to 63 only, and leaves out "
        "\"64\" and what follows",
        quiet,
        [] {
          std::string words = "Send";
          // Each number equals its word's position: "Send" is word 1 and the loop adds 2 to 63.
          // The quiet line thus has 63 words, and the appended 64 is exactly the first word that
          // is left out.
          for (int n = 2; n < 64; ++n) {
            words += ' ';
            words += std::to_string(n);
          }
          return routeBeside(words + " 64\n", words + "\n");
        }()},
       [](const RouteLine& r, const RuleContext&, const Say& say) {
         // Lines with an unknown verb are left to route-bad-verb. The index kRouteWords - 1 exists
         // because the size was tested first.
         if (r.words.size() >= kRouteWords && r.hasVerb() && !r.is("Sched") && !r.is("Define")) {
           say(r, {number(r.words.size()), quoted(r.words[kRouteWords - 1])});
         }
       }},

      {"route-bad-verb",
       Severity::Warning,
       "{} is no verb of the routing file: Squish logs \"Bad cmd\" and skips the line",
       nullptr,
       nullptr,
       {Port::Dos, routing,
        "route.cfg:2: \"Sent\" is no verb of the routing file: Squish logs \"Bad cmd\" and skips "
        "the line",
        quiet,
        routeBeside("Define HUB 2:201/0\nSent Crash HUB\n",
                    "Define HUB 2:201/0\nSend Crash HUB\n% a comment\n")},
       [](const RouteLine& r, const RuleContext&, const Say& say) {
         // Blank and comment lines have no words and hasVerb() is false for them too, so the first
         // test keeps them quiet and keeps words[0] in range.
         if (!r.words.empty() && !r.hasVerb()) {
           say(r, {unknownWord(r.words[0])});
         }
       }},

      // In Send, Route and HostRoute the flavour is the first of Hold, Crash,
      // Express, Direct and Normal; NoArc and File change how; World and All
      // are addresses.
      {"route-unknown-word",
       Severity::Warning,
       "{} is no flavour, NoArc or File: Squish reads no address from it",
       nullptr,
       nullptr,
       {Port::Dos, routing,
        "route.cfg:1: \"Crsh\" is no flavour, NoArc or File: Squish reads no address from it",
        quiet,
        routeBeside("Send Crsh 2:201/330\n",
                    "Send crash noarc 2:201/330 World\n"
                    "Sched Night 01:00 Crash\nRoute Hold File 2:201/0 All\n")},
       [](const RouteLine& r, const RuleContext&, const Say& say) {
         if (!r.is("Send") && !r.is("Route") && !r.is("HostRoute")) {
           return;
         }
         // Stops at index 62, which is word 63, so words that route-too-many-words reports as left
         // out are not judged here as well.
         const std::size_t last = std::min(r.words.size(), kRouteWords - 1);
         for (std::size_t i = 1; i < last; ++i) {
           const std::string_view w = r.words[i];
           // w[0] exists, since forEachRouteLine stores no empty word. In "Send Crsh 2:201/330",
           // "Crsh" is reported and the digit then ends the loop.
           if (!isLetter(w[0]) || sameLetters(w, "World") || sameLetters(w, "All")) {
             break;  // the addresses begin
           }
           if (!isFlavour(w) && !sameLetters(w, "NoArc") && !sameLetters(w, "File")) {
             say(r, {quoted(w)});
           }
         }
       }},
  };
}

}  // namespace tolvane::check
