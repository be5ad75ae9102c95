// The rules on what Squish keeps for each node: packet passwords, secure
// mode, and the packers of Pack lines.

#include <algorithm>
#include <map>

#include "check/rule_kit.h"

namespace tolvane::check {
namespace {

// The Compress statement in force at `s`: the last one before it.
const CompressReading* compressAt(const Reading& reading, const Statement& s) {
  // The loop does not stop at the first match, so a later Compress replaces an earlier one: with
  // orders 2 and 7 and a statement at 5, the one at 2 is returned. This relies on the list being
  // in the order of the statements. The result is null when none comes before, and otherwise
  // points into `reading`, so it must not be kept longer than that.
  const CompressReading* out = nullptr;
  for (const CompressReading& c : reading.compresses) {
    if (c.order < s.order) {
      out = &c;
    }
  }
  return out;
}

}  // namespace

// Rules that judge one line take the statement; those that compare lines or count them take the
// whole reading. The two Pack examples also carry a compress.cfg, because their outcome depends on
// the Archiver lines in it.
std::vector<Rule> nodeRules() {
  return {
      {"password-too-long",
       Severity::Error,
       "password of {} characters overruns Squish's 9-byte password buffer and crashes it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // Eight characters pass and nine are reported. The message gets the length alone, so the
         // password does not appear in the report.
         if (const std::optional<std::string_view> password = s.password();
             password && password->size() >= 9) {
           say(s, {number(password->size())});
         }
       },
       nullptr,
       {Port::Dos, "Password 2:201/330.0 ABCDEFGHI\n",
        "1: password of 9 characters overruns Squish's 9-byte password buffer and crashes it",
        "Password 2:201/330.0 ABCDEFGH\n"}},

      {"password-missing",
       Severity::Warning,
       "Password for {} without a password: Squish reads none for that node",
       [](const Statement& s, const RuleContext&, const Say& say) {
         // Two words are the keyword and the address. A bare Password line has no address to name
         // and is passed over.
         if (s.is("Password") && s.words.size() == 2) {
           say(s, {quoted(s.word(1))});
         }
       },
       nullptr,
       {Port::Dos, "Password 2:201/330.0\n",
        "1: Password for \"2:201/330.0\" without a password: Squish reads none for that node",
        "Password 2:201/330.0 SECRET\n"}},

      {"password-address",
       Severity::Warning,
       "Password takes one address in full, without wildcards: Squish matches no node by {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (!s.is("Password") || s.words.size() < 2) {
           return;
         }
         for (const PasswordReading& p : ctx.reading.passwords) {
           if (p.order == s.order && !p.node) {
             say(s, {quoted(p.address)});
           }
         }
       },
       nullptr,
       {Port::Dos, "Password 2:201/* SECRET\n",
        "1: Password takes one address in full, without wildcards: Squish matches no node by "
        "\"2:201/*\"",
        "Password 2:201/330 SECRET\n"}},

      {"password-twice",
       Severity::Warning,
       "{} already has a Password on {}: Squish uses the one declared last",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         std::map<Node, At> seen;
         for (const PasswordReading& p : ctx.reading.passwords) {
           if (p.node) {
             // emplace leaves an existing entry alone, so a third Password for a node is also
             // reported against the first one's line. The key is the parsed node, not the text,
             // which is why 2:201/330 and 2:201/330.0 meet here.
             const auto [it, first] = seen.emplace(*p.node, p.at);
             if (!first) {
               say(p.at, {nodeText(*p.node), lineOf(ctx, it->second, p.at)});
             }
           }
         }
       },
       {Port::Dos, "Password 2:201/330 ONE\nPassword 2:201/330.0 TWO\n",
        "2: 2:201/330.0 already has a Password on line 1: Squish uses the one declared last",
        "Password 2:201/330 ONE\nPassword 2:201/331 TWO\n"}},

      // Without CheckZones Squish compares addresses without their zones.
      {"password-zones",
       Severity::Warning,
       "{} differs from {} on {} only in its zone: without CheckZones Squish matches passwords "
       "and links without zones, so the two share one",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         // One CheckZones line anywhere in the configuration turns the rule off, even if it comes
         // after the passwords.
         if (ctx.reading.count("CheckZones") > 0) {
           return;
         }
         std::map<Node, std::pair<Node, At>> seen;
         for (const PasswordReading& p : ctx.reading.passwords) {
           if (!p.node) {
             continue;
           }
           // The key has its zone set to 0, while the full node is kept as the value for the
           // message. 2:201/330 and 21:201/330 thus fall on the same key.
           Node zoneless = *p.node;
           zoneless.zone = 0;
           const auto [it, first] = seen.emplace(zoneless, std::pair{*p.node, p.at});
           // Equal zones mean the same node twice, which password-twice reports; without this test
           // such a pair would be said to differ in its zone.
           if (!first && it->second.first.zone != p.node->zone) {
             say(p.at, {nodeText(*p.node), nodeText(it->second.first),
                        lineOf(ctx, it->second.second, p.at)});
           }
         }
       },
       {Port::Dos, "Password 2:201/330 ONE\nPassword 21:201/330 TWO\n",
        "2: 21:201/330.0 differs from 2:201/330.0 on line 1 only in its zone: without CheckZones "
        "Squish matches passwords and links without zones, so the two share one",
        "CheckZones\nSecure\nPassword 2:201/330 ONE\nPassword 21:201/330 TWO\n"}},

      // Squish's Secure switches secure mode each time it appears, and
      // Squish 1.12 checks packet passwords only in secure mode.
      {"password-not-secure",
       Severity::Warning,
       "{}: secure mode ends off ({} Secure lines), and Squish 1.12 checks packet passwords only "
       "in secure mode",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         const std::vector<PasswordReading>& passwords = ctx.reading.passwords;
         // What counts is the total number of Secure lines, wherever they stand: none leaves the
         // mode off, one turns it on, two turn it off again.
         if (!passwords.empty() && !squishcfg::secureModeOn(ctx.reading.secures().size())) {
           const std::size_t n = passwords.size();
           // One finding at the first Password speaks for all of them: with three, it reads "this
           // and 2 more Password lines do nothing".
           say(passwords.front().at,
               {n == 1 ? std::string("this Password does nothing")
                       : "this and " + number(n - 1) + " more Password lines do nothing",
                number(ctx.reading.secures().size())});
         }
       },
       {Port::Dos, "Password 2:201/330 ONE\n",
        "1: this Password does nothing: secure mode ends off (0 Secure lines), and Squish 1.12 "
        "checks packet passwords only in secure mode",
        "Secure\nPassword 2:201/330 ONE\n"}},

      {"secure-twice",
       Severity::Warning,
       "another Secure: each one switches secure mode, so the {} Secure lines leave it {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         const std::vector<At>& secures = ctx.reading.secures();
         // The second Secure is the first to undo another, so the finding stands there even when
         // more follow. The message gives the total and the final state: off after two, on after
         // three.
         if (secures.size() >= 2) {
           say(secures[1],
               {number(secures.size()), squishcfg::secureModeOn(secures.size()) ? "on" : "off"});
         }
       },
       {Port::Dos, "Secure\nSecure\n",
        "2: another Secure: each one switches secure mode, so the 2 Secure lines leave it off",
        "Secure\n"}},

      {"pack-before-compress",
       Severity::Warning,
       "Pack before the Compress line: Squish knows no packer yet, says so and ignores the line",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         // Null means no Compress comes before this line; the search then makes sure that one
         // comes after it. A configuration with no Compress at all gives no finding here.
         if (s.is("Pack") && compressAt(ctx.reading, s) == nullptr &&
             std::any_of(ctx.reading.compresses.begin(), ctx.reading.compresses.end(),
                         [&s](const CompressReading& c) { return c.order > s.order; })) {
           say(s, {});
         }
       },
       nullptr,
       {Port::Dos,
        "Pack ZIP 2:201/330\nCompress compress.cfg\n",
        "1: Pack before the Compress line: Squish knows no packer yet, says so and ignores the "
        "line",
        "Compress compress.cfg\nPack ZIP 2:201/330\n",
        {{"compress.cfg", "Archiver ZIP\n"}}}},

      {"pack-unknown-packer",
       Severity::Warning,
       "{} defines no Archiver {}: Squish prints \"Unknown archiving method\" and ignores the line",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (!s.is("Pack") || s.words.size() < 2) {
           return;
         }
         const CompressReading* c = compressAt(ctx.reading, s);
         // Without a Compress before the line there is no list to compare with, and that case is
         // left to pack-before-compress. If the file it names was not found, its archivers are
         // unknown, and a finding would be a guess.
         if (c == nullptr || !c->found) {
           return;
         }
         // The list holds the names in upper case, so "Pack zip" matches "Archiver ZIP". A CR that
         // the Unix port keeps is taken off first, or "ZIP" at the end of a CR LF line would match
         // nothing. The message still quotes the word as it was written.
         const std::string packer = upperCased(withoutCr(s.word(1)));
         if (std::find(c->archivers.begin(), c->archivers.end(), packer) == c->archivers.end()) {
           say(s, {quoted(c->name), quoted(s.word(1))});
         }
       },
       nullptr,
       {Port::Dos,
        "Compress compress.cfg\nPack ARJ 2:201/330\n",
        "2: \"compress.cfg\" defines no Archiver \"ARJ\": Squish prints \"Unknown archiving "
        "method\" and ignores the line",
        "Compress compress.cfg\nPack zip 2:201/330\n",
        {{"compress.cfg", "Archiver ZIP\n"}}}},
  };
}

}  // namespace tolvane::check
