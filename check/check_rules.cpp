#include "check/check_rules.h"

#include "check/rule_kit.h"

namespace tolvane::check {

// The families joined in one order: on one line, findings come out in the
// order of this table. The Origin rule has always stood between the address
// rules and the Outbound rules, and stays there.
const std::vector<Rule>& checkRules() {
  static const std::vector<Rule> rules = [] {
    std::vector<Rule> all;
    for (auto family : {lineRules, valueRules, addressRules, originRules, outboundRules, areaRules,
                        nodeRules, wholeFileRules, hostRules, routingRules}) {
      std::vector<Rule> part = family();
      all.insert(all.end(), std::make_move_iterator(part.begin()),
                 std::make_move_iterator(part.end()));
    }
    return all;
  }();
  return rules;
}

}  // namespace tolvane::check
