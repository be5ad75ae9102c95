// The rules on area lines: the tag and path Squish reads, tags declared
// again, the links, primary addresses, and areas before the first Address.

#include <algorithm>
#include <map>
#include <optional>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// The caller must know that the line was cut: without a semicolon position the wording falls back
// to the NUL byte, even for a whole line. sayFit calls this just for Fit::Cut.
std::string cutName(const Statement& s) {
  return s.semicolon != npos ? "\";\"" : "a NUL byte";
}

// "tag "X" and path "Y"", and what Squish makes of the written tag's and
// path's other words: links, or words it ignores.
std::string areaAsRead(const Statement& s, const Words& strays) {
  // Tag and path are optional, as a cut line can lack either, so each is tested before it is read.
  const AreaReading area = readArea(s);
  std::string out = area.tag ? "tag " + quoted(*area.tag) : std::string("no tag");
  out += area.path ? " and path " + quoted(*area.path) : std::string(" and no path");
  // The strays keep their order within each group. With "2:201/330" and "net" the text goes on: ,
  // and takes "2:201/330" as a link, and ignores "net". With no strays it ends after the path.
  Words links;
  Words ignored;
  for (const std::string_view w : strays) {
    (isLinkWord(w) ? links : ignored).push_back(w);
  }
  if (!links.empty()) {
    out += ", and takes " + quotedList(links) + (links.size() == 1 ? " as a link" : " as links");
  }
  if (!ignored.empty()) {
    out += ", and ignores " + quotedList(ignored);
  }
  return out;
}

// The storage an area line asks for: a Squish base (-$...) or *.MSG, and
// passthrough (-0).
std::string storageOf(const AreaReading& area) {
  bool squish = false;
  bool passthrough = false;
  // Both marks add up over all flags, so their order does not matter. A Squish base is known by
  // its prefix, whatever follows "-$", while passthrough needs the whole word "-0".
  for (const std::string_view flag : area.flags) {
    squish = squish || flag.starts_with("-$");
    passthrough = passthrough || flag == "-0";
  }
  // The flags "-0 -$" give "a Squish base, passthrough". area-redeclared compares these texts to
  // find a change of storage, so two kinds of storage must not share a wording.
  std::string out = squish ? "a Squish base" : "*.MSG";
  return passthrough ? out + ", passthrough" : out;
}

// The loop runs on after a match, so of several primary flags on one line the last one counts.
// Without one the result is empty.
std::optional<std::string_view> primaryOf(const AreaReading& area) {
  std::optional<std::string_view> out;
  for (const std::string_view flag : area.flags) {
    if (const auto primary = primaryAddress(flag)) {
      out = primary;
    }
  }
  return out;
}

// Two paths that Squish holds as one.
bool samePath(std::string_view a, std::string_view b, Port port) {
  // Reducing both sides to the held form first makes "C:\MSG\A\" and "c:\msg\a" one path on the
  // DOS port: the trailing backslash goes, and letter case does not count.
  return sameLetters(squishcfg::heldPath(withoutCr(a), port),
                     squishcfg::heldPath(withoutCr(b), port));
}

// Whether Squish, holding the first declaration's path, takes the path of
// a second one as written for another: it compares the written path with
// the one it holds.
bool heldDiffers(const AreaReading& first, const AreaReading& again, Port port) {
  // The comparison is lopsided on purpose: just the first path is reduced to its held form. With
  // "C:\MSG\A\" written twice, the held "C:\MSG\A" meets "C:\MSG\A\" and the result is true; a
  // second path "c:\msg\a" gives false. Both paths are read untested, so callers check that they
  // are there.
  return !sameLetters(withoutCr(*again.path), squishcfg::heldPath(withoutCr(*first.path), port));
}

// What Squish drops of an area's path that leaves it holding none: the
// trailing backslash, on the Unix port also a trailing slash; nothing when
// it holds a path.
std::optional<std::string> emptiedBy(std::string_view path, Port port) {
  // An empty path has nothing to drop, and one with a held form left is not emptied. On the Unix
  // port, paths that emptyOnUnix accepts are left out too.
  if (path.empty() || !squishcfg::heldPath(path, port).empty() ||
      (port == Port::Unix && emptyOnUnix(path))) {
    return std::nullopt;
  }
  if (port == Port::Dos) {
    return "trailing backslash";
  }
  // With two characters, as in "/\", both the backslash and the slash before it are dropped, so
  // the wording names both.
  return path.size() == 2 ? "trailing backslash and slash" : "trailing slash";
}

// Each area's declarations, in Squish's order, by its upper-cased tag.
std::map<std::string, std::vector<const AreaReading*>> declarations(const Reading& reading) {
  // The pointers lead into reading.areas, so the map may be used just as long as that list lives
  // unchanged. Within a tag the list's order is kept, which makes element 0 the declaration that
  // Squish meets first.
  std::map<std::string, std::vector<const AreaReading*>> out;
  for (const AreaReading& area : reading.areas) {
    // An area without a tag has no key and is left out, so users of this map may read the tag
    // untested. The path carries no such promise.
    if (area.tag) {
      out[area.tagKey()].push_back(&area);
    }
  }
  return out;
}

// The first declaration of each tag and its later ones.
template <typename Each>
void forEachRedeclaration(const Reading& reading, Each&& each) {
  // The map sorts by tag, so callbacks come grouped by tag and not in the order of the lines.
  for (const auto& [tag, areas] : declarations(reading)) {
    // Each later declaration is paired with the first, not with the one before it: three
    // declarations of a tag give the pairs 1-2 and 1-3. A tag declared once gives none.
    for (std::size_t i = 1; i < areas.size(); ++i) {
      each(*areas[0], *areas[i]);
    }
  }
}

// The area pointer leads into the Reading, which must outlive these entries. The word is kept as
// written for quoting, and the node is its completed address for comparing.
struct LinkSeen {
  const AreaReading* area;
  std::string_view word;
  Node node;
};

// Every link of every area, read as Squish reads it: each address after
// the one before it on its line, the first after the first Address.
std::vector<LinkSeen> linksOf(const Reading& reading) {
  std::vector<LinkSeen> out;
  for (const AreaReading& area : reading.areas) {
    // The context starts afresh on each area line, so the last link of one line does not complete
    // the first of the next. Without a main address it starts from a default Node.
    Node before = reading.mainNode.value_or(Node{});
    for (const std::string_view word : area.links) {
      // After "Address 2:201/329.0", the links "2:201/330 331" give 2:201/330.0 and 2:201/331.0. A
      // word that cannot be read is skipped and leaves the context alone, so the next link builds
      // on the last one that was read.
      if (const std::optional<Node> node = readNode(withoutCr(word), before)) {
        out.push_back({&area, word, *node});
        before = *node;
      }
    }
  }
  return out;
}

// The whole node must match, point included: with 2:201/329.0 as the own address, 2:201/329.1 is
// not own. link-own-point therefore clears the point before it asks.
bool isOwn(const Reading& reading, const Node& node) {
  return std::find(reading.ownNodes.begin(), reading.ownNodes.end(), node) !=
         reading.ownNodes.end();
}

void sayFit(const Statement& s, const Say& say, Fit fit) {
  if (!s.isArea()) {
    return;
  }
  // A line has one fit, so at most one of the three rules that call this with different fits
  // reports it.
  const AreaFit found = fitOf(s);
  if (found.fit != fit) {
    return;
  }
  // The number of pieces must match the placeholders of the rule's message: area-cut has two, the
  // cut's name and the reading, while the other two rules have one.
  if (fit == Fit::Cut) {
    say(s, {cutName(s), areaAsRead(s, {})});
  } else {
    // The strays are told for a shifted line alone, where words meant as something else change
    // their role. For a blank edge they are left out.
    say(s, {areaAsRead(s, fit == Fit::Shifted ? found.strays : Words{})});
  }
}

// " 2 3 ... " as links on one line.
std::string manyLinks(std::size_t from, std::size_t to) {
  std::string out;
  // Each number brings its own leading blank, so the result can be appended straight to a first
  // link. If from is greater than to, the text is empty.
  for (std::size_t n = from; n <= to; ++n) {
    out += ' ';
    out += number(n);
  }
  return out;
}

}  // namespace

// Each entry holds an id, a severity, a message, two callbacks and an example. The first callback
// sees one statement, the second the whole reading, and each rule here sets one and leaves the
// other null. The pieces passed to say fill the message's {} in order. The example gives the port,
// a text that is reported, the finding with its line number, and a text that is not.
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
        ".7\nEchoArea FIDOTEST C:\\MSG\\FIDOTEST -$ -p2:201/329.0@fidonet 2:201/0\n"
        "EchoArea PT C:\\FD\\PASSTHRU\\PT0010 -0 -$ -p2:201/329.0 2:201/0.0\n"}},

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

      // Squish merges a second declaration of a tag into the area it holds:
      // with the path it holds, as the same kind and storage and no -p, it
      // only adds links.
      {"area-new-path",
       Severity::Warning,
       "tag {} is already the area on {} with the path {}: Squish logs this on every run and "
       "takes the path {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         forEachRedeclaration(ctx.reading, [&](const AreaReading& first, const AreaReading& again) {
           // For a pair of declarations that both have a path, this rule needs different paths,
           // area-held-path the same path with a differing held form, and area-redeclared-unix the
           // same path without that difference. The conditions exclude each other, so a pair gets
           // at most one of the three findings; keep that when changing one.
           if (first.path && again.path && !samePath(*first.path, *again.path, ctx.reading.port)) {
             say(again.at, {quoted(*again.tag), lineOf(ctx, first.at, again.at),
                            quoted(*first.path), quoted(*again.path)});
           }
         });
       },
       {Port::Dos, "EchoArea TEST C:\\A -$\nEchoArea test C:\\B -$\n",
        "2: tag \"test\" is already the area on line 1 with the path \"C:\\A\": Squish logs this "
        "on "
        "every run and takes the path \"C:\\B\"",
        "EchoArea TEST C:\\MSG\\A\\ -$ -p2:201/329.0\nEchoArea test c:\\msg\\a -$ 2:201/330\n"}},

      // Squish compares a later declaration's path, as written, with the
      // path it holds: one trailing backslash short (on the Unix port a
      // backslash, then a slash).
      {"area-held-path",
       Severity::Warning,
       "tag {} is already the area on {}, whose path Squish holds as {}: it compares {} with that, "
       "so it logs this on every run",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         const Port port = ctx.reading.port;
         forEachRedeclaration(ctx.reading, [&](const AreaReading& first, const AreaReading& again) {
           // The root "D:\" written twice stays quiet, as its backslash belongs to the held path.
           // "C:\MSG\A\" written twice is reported, as its backslash does not.
           if (first.path && again.path && samePath(*first.path, *again.path, port) &&
               heldDiffers(first, again, port)) {
             say(again.at,
                 {quoted(*again.tag), lineOf(ctx, first.at, again.at),
                  quoted(squishcfg::heldPath(withoutCr(*first.path), port)), quoted(*again.path)});
           }
         });
       },
       {Port::Dos, "EchoArea TEST C:\\MSG\\A\\ -$\nEchoArea TEST C:\\MSG\\A\\ -$ 2:201/330\n",
        "2: tag \"TEST\" is already the area on line 1, whose path Squish holds as \"C:\\MSG\\A\": "
        "it compares \"C:\\MSG\\A\\\" with that, so it logs this on every run",
        "EchoArea TEST C:\\MSG\\A\\ -$\nEchoArea test c:\\msg\\a -$ 2:201/330\n"
        "EchoArea ROOT D:\\ -$\nEchoArea ROOT D:\\ -$ 2:201/330\n"}},

      {"area-redeclared",
       Severity::Warning,
       "tag {} is already the area on {}: Squish {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         forEachRedeclaration(ctx.reading, [&](const AreaReading& first, const AreaReading& again) {
           Words changes;
           // The clauses are gathered in a fixed order, keyword, storage, primary address, and
           // joined into one finding, so a line that changes several things is reported once.
           std::vector<std::string> texts;
           if (!sameLetters(first.keyword, again.keyword)) {
             texts.push_back("makes it " + std::string(again.keyword) + " rather than " +
                             std::string(first.keyword));
           }
           if (storageOf(first) != storageOf(again)) {
             texts.push_back("stores it as " + storageOf(again) + " rather than " +
                             storageOf(first));
           }
           // Just the later line is asked: a primary address there is told even if the first
           // declaration names the same one.
           if (const auto primary = primaryOf(again)) {
             texts.push_back("takes " + quoted(*primary) + " as its primary address");
           }
           // A later line that just adds links changes nothing told here and stays quiet.
           if (texts.empty()) {
             return;
           }
           std::string what;
           for (std::size_t i = 0; i < texts.size(); ++i) {
             // Three clauses read "a, b and c". The test for the first clause must come before the
             // one for the last, as a lone clause is both and takes no joiner.
             what += (i == 0 ? "" : i + 1 == texts.size() ? " and " : ", ") + texts[i];
           }
           say(again.at, {quoted(*again.tag), lineOf(ctx, first.at, again.at), what});
         });
       },
       {Port::Dos, "EchoArea TEST C:\\A -$ -p2:201/329.0\nNetArea TEST C:\\A -f\n",
        "2: tag \"TEST\" is already the area on line 1: Squish makes it NetArea rather than "
        "EchoArea and stores it as *.MSG rather than a Squish base",
        "EchoArea TEST C:\\A -$ -p2:201/329.0\nEchoArea TEST C:\\A -$ 2:201/330\n"}},

      // The Unix port rewrites a DOS path as it stores it, so the same path
      // written again is another to it.
      {"area-redeclared-unix",
       Severity::Note,
       "the Unix port stores the path {} rewritten, so it logs this declaration of tag {} on every "
       "run",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port != Port::Unix) {
           return;
         }
         forEachRedeclaration(ctx.reading, [&](const AreaReading& first, const AreaReading& again) {
           // "C:\A" has no trailing backslash to lose, so heldDiffers is false and area-held-path
           // is silent, yet its drive and backslash are rewritten. "/msg/a" has neither and stays
           // quiet. The size test guards the look at the second character.
           if (first.path && again.path && samePath(*first.path, *again.path, Port::Unix) &&
               !heldDiffers(first, again, Port::Unix) &&
               (again.path->find('\\') != npos ||
                (again.path->size() >= 2 && (*again.path)[1] == ':'))) {
             say(again.at, {quoted(*again.path), quoted(*again.tag)});
           }
         });
       },
       {Port::Unix, "EchoArea TEST C:\\A -$\nEchoArea TEST C:\\A -$ 2:201/330\n",
        "2: the Unix port stores the path \"C:\\A\" rewritten, so it logs this declaration of tag "
        "\"TEST\" on every run",
        "EchoArea TEST /msg/a -$\nEchoArea TEST /msg/a -$ 2:201/330\n"}},

      {"area-empty-path",
       Severity::Warning,
       "Squish drops the {} of the path {} and holds the area with an empty path",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // Word 0 is the keyword, 1 the tag and 2 the path, so a line of fewer than three words
         // has no path to judge.
         if (!s.isArea() || s.words.size() < 3) {
           return;
         }
         // The carriage return is taken off before the test, since behind a trailing backslash it
         // would hide it.
         if (const std::optional<std::string> dropped =
                 emptiedBy(withoutCr(s.word(2)), ctx.reading.port)) {
           say(s, {*dropped, quoted(s.word(2))});
         }
       },
       nullptr,
       {Port::Dos, "EchoArea TEST \\ -$\n",
        "1: Squish drops the trailing backslash of the path \"\\\" and holds the area with an "
        "empty path",
        "EchoArea TEST D:\\ -$\nEchoArea ROOT \\MSG -$\n"}},

      // After the path, Squish takes a word that starts with a digit or "."
      // as a link and one that starts with "-" as a flag.
      {"area-word-ignored",
       Severity::Warning,
       "Squish ignores {} after the path: a link begins with a digit or \".\", a flag with \"-\"",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // A shifted line is skipped because area-shifted already lists the words that Squish
         // ignores on it.
         if (s.isArea() && fitOf(s).fit != Fit::Shifted) {
           const AreaReading area = readArea(s);
           if (!area.ignored.empty()) {
             say(s, {quotedList(area.ignored)});
           }
         }
       },
       nullptr,
       {Port::Dos, "EchoArea TEST C:\\A -$ 2:201/330 net\n",
        "1: Squish ignores \"net\" after the path: a link begins with a digit or \".\", a flag "
        "with \"-\"",
        "EchoArea FIDOTEST C:\\MSG\\FIDOTEST -$ -p2:201/329.0@fidonet 2:201/0 .1 330\n"}},

      {"link-own-address",
       Severity::Warning,
       "link {} is this system's own address {}: Squish would send the area's mail to itself",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         for (const LinkSeen& l : linksOf(ctx.reading)) {
           if (isOwn(ctx.reading, l.node)) {
             // The finding shows both the word and the completed address, as a short link such as
             // "329" is own just by the zone and net taken from the link before it.
             say(l.area->at, {quoted(l.word), nodeText(l.node)});
           }
         }
       },
       {Port::Dos, "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/330 329\n",
        "2: link \"329\" is this system's own address 2:201/329.0: Squish would send the area's "
        "mail to itself",
        "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/330 .1\nBinkPoint\n"}},

      {"link-twice",
       Severity::Warning,
       "link {} of {} is already on {}: Squish logs it and keeps both",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // The tag is part of the key, so one node may be linked to many areas without a finding;
         // just a repeat within a tag counts, over all of its declarations.
         std::map<std::pair<std::string, Node>, At> seen;
         for (const LinkSeen& l : linksOf(ctx.reading)) {
           const auto [it, first] = seen.emplace(std::pair{l.area->tagKey(), l.node}, l.area->at);
           if (!first) {
             say(l.area->at,
                 {nodeText(l.node), quoted(*l.area->tag), lineOf(ctx, it->second, l.area->at)});
           }
         }
       },
       {Port::Dos, "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/330\nEchoArea A C:\\A -$ 330\n",
        "3: link 2:201/330.0 of \"A\" is already on line 2: Squish logs it and keeps both",
        "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/330\nEchoArea A C:\\A -$ 331\n"}},

      // Squish 1.12 sizes a message's buffer by the SEEN-BY lines it arrives
      // with and then writes every link's into it.
      {"area-many-links",
       Severity::Warning,
       "{} has {} links: Squish 1.12 sizes a message's buffer by the SEEN-BY lines it arrives "
       "with, so a message that arrives with few into an area of about 90 links crashes it",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         std::map<std::string, std::pair<At, std::size_t>> counts;
         // The map sorts by tag, so this list keeps the order in which areas first show a link,
         // and the findings follow it.
         std::vector<std::string> order;
         for (const LinkSeen& l : linksOf(ctx.reading)) {
           // A new tag starts at 0 and the increment below serves new and known tags alike. Links
           // add up over all declarations of a tag, repeats included, and the finding is placed at
           // the first line that has a readable link.
           const auto [it, first] = counts.emplace(l.area->tagKey(), std::pair{l.area->at, 0});
           if (first) {
             order.push_back(it->first);
           }
           ++it->second.second;
         }
         for (const std::string& tag : order) {
           // The warning starts well below the 90 or so links of the message. In the example
           // 2:201/1 and the numbers 2 to 64 make 64 links and are reported; ending at 63 stays
           // quiet.
           if (counts[tag].second >= 64) {
             say(counts[tag].first, {quoted(tag), number(counts[tag].second)});
           }
         }
       },
       {Port::Dos, "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/1" + manyLinks(2, 64) + "\n",
        "2: \"A\" has 64 links: Squish 1.12 sizes a message's buffer by the SEEN-BY lines it "
        "arrives with, so a message that arrives with few into an area of about 90 links crashes "
        "it",
        "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/1" + manyLinks(2, 63) + "\n"}},

      {"link-own-point",
       Severity::Warning,
       "link {} is a point of this system's {}: without BinkPoint or ArcmailAttach Squish files "
       "its "
       "mail under {}, where no mailer delivers it",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // Either keyword anywhere in the configuration silences this rule for all areas.
         if (ctx.reading.count("BinkPoint") > 0 || ctx.reading.count("ArcmailAttach") > 0) {
           return;
         }
         for (const LinkSeen& l : linksOf(ctx.reading)) {
           // The point is cleared on a copy, so the finding can still name the link itself:
           // 2:201/329.1 becomes 2:201/329.0, which is looked up among the own addresses.
           Node boss = l.node;
           boss.point = 0;
           // Without the test for a point, a link to the own address itself would be reported here
           // as well as by link-own-address.
           if (l.node.point != 0 && isOwn(ctx.reading, boss)) {
             say(l.area->at, {nodeText(l.node), nodeText(boss), nodeText(boss)});
           }
         }
       },
       {Port::Dos, "Address 2:201/329.0\nEchoArea A C:\\A -$ 2:201/329.1\n",
        "2: link 2:201/329.1 is a point of this system's 2:201/329.0: without BinkPoint or "
        "ArcmailAttach Squish files its mail under 2:201/329.0, where no mailer delivers it",
        "Address 2:201/329.0\nBinkPoint\nEchoArea A C:\\A -$ 2:201/329.1\n"}},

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
           // Just the zone decides: "-p0:0/0.0@" is reported and "-p2:0/0.0" is not, though its
           // net and node are 0. The finding quotes the whole flag, with its "-p".
           if (primary && readAddress(withoutCr(*primary)).zone == 0u) {
             say(s, {quoted(flag)});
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
         // The empty test must come first, as front() needs an element. Positions are compared by
         // order; one finding at the first area is enough, since Squish stops there. The message
         // has no placeholder, hence the empty pieces.
         if (!r.areas.empty() && (!r.firstAddress || r.firstAddressOrder > r.areas.front().order)) {
           say(r.areas.front().at, {});
         }
       },
       {Port::Dos, "EchoArea TEST C:\\A\nAddress 2:201/329.0\n",
        "1: area before any Address: Squish stops", "Address 2:201/329.0\nEchoArea TEST C:\\A\n"}},
  };
}

}  // namespace tolvane::check
