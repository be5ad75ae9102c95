// The rules on addresses and on the Outbound lines Squish chooses for each
// zone.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// Zones 2 and 21 with main zone 2 give "zones 2 (the main zone) and 21". An empty list would give
// a bare "zones ", so the caller tests for that first.
std::string zoneList(const std::vector<unsigned>& zones, std::optional<unsigned> mainZone) {
  std::string out = zones.size() == 1 ? "zone " : "zones ";
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (i > 0) {
      out += i + 1 == zones.size() ? " and " : ", ";
    }
    out += number(zones[i]);
    if (mainZone && zones[i] == *mainZone) {
      out += " (the main zone)";
    }
  }
  return out;
}

// A later Outbound line with a directory that Squish uses for its zone.
const OutboundReading* usedOutbound(const Statement& s, const RuleContext& ctx) {
  const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
  // The first OutBound is left out here, so the rules built on this function speak only of later
  // lines. A result that is not null has a directory, which lets callers use *o->dir without a
  // test.
  if (o == nullptr || o->main || !o->dir || !o->used()) {
    return nullptr;
  }
  return o;
}

// Three digits are the least, not the most: 21 gives "015", 4095 gives "fff" and 65535 gives
// "ffff".
std::string hex3(unsigned zone) {
  char text[8];
  std::snprintf(text, sizeof text, "%03x", zone);
  return text;
}

}  // namespace

// A row is filled by position: name, severity, message, the hook for statements, the hook for the
// whole, the example. A hook that a rule does not use must be written as nullptr to keep the later
// fields in place; the route hook comes last and may be left off.
std::vector<Rule> addressRules() {
  return {
      // A domain holding a blank, tab or backspace leaves its rest as a word
      // of its own.
      {"address-extra-word",
       Severity::Warning,
       "Squish reads {} after the address as another address",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (!s.is("Address")) {
           return;
         }
         Words junk;
         // Word 0 is the keyword and word 1 the address itself, so the search starts at word 2. In
         // "Address 2:201/329.0@my net" that leaves "net", which does not read as a full address;
         // a second full address there is no junk.
         for (const std::string_view w : wordsFrom(s, 2)) {
           // The CR is taken off for the test alone: the word goes into the list as it stands, so
           // the message still shows a <CR>.
           if (!readAddress(withoutCr(w)).full) {
             junk.push_back(w);
           }
         }
         if (!junk.empty()) {
           say(s, {quotedList(junk)});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0@my net\n",
        "1: Squish reads \"net\" after the address as another address",
        "Address 2:201/329.0@fidonet 2:201/330.0\n"}},

      {"first-address-zone-0",
       Severity::Warning,
       "the first Address is in zone 0: Squish adds no zone extension to any outbound directory",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // Comparing the order ties the finding to the one statement that set the main zone, so a
         // later Address in zone 0 stays silent. An empty mainZone does not equal 0u.
         if (ctx.reading.firstAddress && s.order == ctx.reading.firstAddressOrder &&
             ctx.reading.mainZone == 0u) {
           say(s, {});
         }
       },
       nullptr,
       {Port::Dos, "Address 0:201/329.0\nAddress 2:201/329.0\n",
        "1: the first Address is in zone 0: Squish adds no zone extension to any outbound "
        "directory",
        "Address 2:201/329.0\nAddress 0:201/329.0\n"}},

      {"domain-ignored",
       Severity::Note,
       "Squish ignores the \"@domain\" of addresses: it reads {} as {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // The reading keeps just the first domain seen, so this gives at most one finding however
         // many addresses carry one. It is reported where that word stands.
         if (const std::optional<DomainSeen>& seen = ctx.reading.firstDomain) {
           say(seen->at, {quoted(seen->word), std::string(seen->address)});
         }
       },
       {Port::Dos, "Address 2:201/329.0@fidonet\n",
        "1: Squish ignores the \"@domain\" of addresses: it reads \"2:201/329.0@fidonet\" as "
        "2:201/329.0",
        "Address 2:201/329.0\nEchoArea A C:\\A -$ -p2:201/329.0\n"}},
  };
}

std::vector<Rule> outboundRules() {
  return {
      {"first-outbound-zone",
       Severity::Warning,
       "the first OutBound names the main outbound, which carries no zone: Squish ignores the "
       "zone {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         // Exactly three words: keyword, directory and zone. A third word that is not a number
         // gives no finding here, as there is no zone to speak of.
         if (o != nullptr && o->main && s.words.size() == 3 && allDigits(withoutCr(s.word(2)))) {
           say(s, {quoted(s.word(2))});
         }
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT 2\n",
        "1: the first OutBound names the main outbound, which carries no zone: Squish ignores "
        "the zone \"2\"",
        "OutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n"}},

      {"outbound-words",
       Severity::Warning,
       "Outbound takes a directory and a zone: Squish reads the directory {} and zone {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         // A line of three words ending in a number is well formed and stays silent. What goes on
         // has no zone, a zone that is not a number, or words after the zone.
         if (o == nullptr || o->main || !o->dir ||
             (s.words.size() == 3 && allDigits(withoutCr(s.word(2))))) {
           return;
         }
         std::string zone = number(o->zone);
         // The order of these tests matters: word 2 is looked at only once the line is known to
         // have more than two words. "Outbound C:\A 21 x" fails the first two and gives: zone 21
         // (more words follow: "x").
         if (s.words.size() == 2) {
           zone += " (there is none)";
         } else if (!allDigits(withoutCr(s.word(2)))) {
           zone += " (from " + quoted(s.word(2)) + ")";
         } else {
           zone += " (more words follow: " + quotedList(wordsFrom(s, 3)) + ")";
         }
         say(s, {quoted(*o->dir), zone});
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT\nOutbound C:\\FD\\my net 21\n",
        "2: Outbound takes a directory and a zone: Squish reads the directory \"C:\\FD\\my\" and "
        "zone 0 (from \"net\")",
        "OutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n"}},

      // Mail for the first Address's zone normally goes to the first OutBound.
      {"outbound-main-zone",
       Severity::Warning,
       "Outbound for zone {}, the main zone: Squish takes all of that zone's mail away from the "
       "first OutBound to {}, and moves the packet work directory to {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = usedOutbound(s, ctx);
         // Zone 0 is left to outbound-zone-0, so one line does not get both findings even when the
         // main zone is 0. With no main zone the comparison is false.
         if (o != nullptr && o->zone != 0 && ctx.reading.mainZone == o->zone) {
           say(s, {number(o->zone), quoted(*o->dir), quoted(std::string(*o->dir) + ".sq")});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0\nOutBound C:\\FD\\OUTBOUND\nOutbound C:\\FD\\fidonet 2\n",
        "3: Outbound for zone 2, the main zone: Squish takes all of that zone's mail away from "
        "the first OutBound to \"C:\\FD\\fidonet\", and moves the packet work directory to "
        "\"C:\\FD\\fidonet.sq\"",
        "Address 2:201/329.0\nOutBound C:\\FD\\OUTBOUND\nOutbound C:\\FD\\fsxnet 21\n"}},

      {"outbound-zone-0",
       Severity::Warning,
       "Outbound for zone 0 takes the mail of every zone without an Outbound line after it{}: "
       "Squish sends it to {}{}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = usedOutbound(s, ctx);
         if (o == nullptr || o->zone != 0) {
           return;
         }
         std::vector<unsigned> caught;
         for (const unsigned zone : ctx.reading.addressZones) {
           if (ctx.reading.outboundFor(zone) == o) {
             caught.push_back(zone);
           }
         }
         const std::string dir(*o->dir);
         // mainZone is tested first because it may be empty. Here it means that the main zone is
         // among those caught, which is what moves the packet work directory.
         const bool main = ctx.reading.mainZone && std::find(caught.begin(), caught.end(),
                                                             *ctx.reading.mainZone) != caught.end();
         // All three pieces are given even when blank, since they fill the holes by position:
         // leaving out an empty first piece would put the directory in its place.
         say(s,
             {caught.empty() ? "" : ", here " + zoneList(caught, ctx.reading.mainZone), quoted(dir),
              main ? ", and moves the packet work directory to " + quoted(dir + ".sq") : ""});
       },
       nullptr,
       {Port::Dos,
        "Address 2:201/329.0\nAddress 21:1/101.0\nOutBound C:\\OUT\nOutbound C:\\ALL 0\n"
        "Outbound C:\\FSX 21\n",
        "4: Outbound for zone 0 takes the mail of every zone without an Outbound line after it, "
        "here zone 2 (the main zone): Squish sends it to \"C:\\ALL\", and moves the packet work "
        "directory to \"C:\\ALL.sq\"",
        "Address 2:201/329.0\nOutBound C:\\OUT\nOutbound C:\\FSX 21\n"}},

      {"outbound-zone-unused",
       Severity::Warning,
       "Outbound for zone {}: Squish never uses an Outbound line for a zone from 4096 to 65534",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // Asks outboundOf directly, because usedOutbound keeps only lines that are in use and
         // this rule is about lines that are not. The example shows both edges: 4096 is reported,
         // 4095 and 65535 are not.
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         if (o != nullptr && !o->main && !zoneTakesOutbound(o->zone)) {
           say(s, {number(o->zone)});
         }
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT\nOutbound C:\\BIG 4096\n",
        "2: Outbound for zone 4096: Squish never uses an Outbound line for a zone from 4096 to "
        "65534",
        "OutBound C:\\OUT\nOutbound C:\\A 4095\nOutbound C:\\B 65535\n"}},

      // For each zone Squish takes the last Outbound line whose zone is that
      // zone or 0.
      {"outbound-overridden",
       Severity::Warning,
       "Squish never uses this Outbound line: line {} takes {} after it",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         // When the line that takes over names the same directory, the mail ends up in the same
         // place, so nothing is reported.
         if (o == nullptr || o->takenBy == nullptr || o->takenBy->dir == o->dir) {
           return;
         }
         say(s, {lineOf(ctx, o->takenBy->at, s.at()).substr(5),
                 o->zone == 0 ? std::string("every zone") : "zone " + number(o->zone)});
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT\nOutbound C:\\A 21\nOutbound C:\\B 21\n",
        "2: Squish never uses this Outbound line: line 3 takes zone 21 after it",
        "OutBound C:\\OUT\nOutbound C:\\A 21\nOutbound C:\\A 21\n"}},

      // With ArcmailAttach Squish adds ".sq" to every zone's outbound
      // folder in place of the zone extension.
      {"outbound-zone-extension",
       Severity::Note,
       "Squish keeps zone {} mail in {}{}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = usedOutbound(s, ctx);
         const std::optional<unsigned> mainZone = ctx.reading.mainZone;
         // Zone 0 and the main zone have rules of their own above. Without a main zone, or with
         // main zone 0, there is no zone extension to report.
         if (o == nullptr || o->zone == 0 || !mainZone || *mainZone == 0 || o->zone == *mainZone) {
           return;
         }
         // The reading is complete before the rules run, so an ArcmailAttach after this line
         // counts as well as one before it.
         if (ctx.reading.count("ArcmailAttach") > 0) {
           say(s,
               {number(o->zone), quoted(std::string(*o->dir) + ".sq"),
                ": with ArcmailAttach it adds \".sq\" to every zone's outbound folder, and makes "
                "that folder itself"});
         } else {
           // Zone 21 is 15 in hexadecimal, so C:\FD\fsxnet becomes C:\FD\fsxnet.015. The blank
           // third piece closes the last hole of the message, which only the ArcmailAttach case
           // fills.
           say(s, {number(o->zone), quoted(std::string(*o->dir) + "." + hex3(o->zone)), ""});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0\nOutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n",
        "3: Squish keeps zone 21 mail in \"C:\\FD\\fsxnet.015\"",
        "Address 2:201/329.0\nOutBound C:\\OUT\nOutbound C:\\FD\\fidonet 2\n"}},
  };
}

}  // namespace tolvane::check
