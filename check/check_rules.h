#pragma once

// The rules of tolvane-check, one row each in one table: its name, its
// severity, its message, where it looks (each statement, or the whole file),
// and beside it the example that shows it: a small SQUISH.CFG on which the
// rule gives exactly one finding, and one on which it stays silent, with the
// files beside them and what the host holds. A test walks the table.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/squish_reading.h"

namespace tolvane::check {

// Where a rule reports: the line, and the pieces that fill the "{}" of its
// message in order.
class Say {
 public:
  using Sink = std::function<void(At at, std::vector<std::string> pieces)>;
  explicit Say(Sink sink) : sink_(std::move(sink)) {}
  void operator()(At at, std::vector<std::string> pieces) const { sink_(at, std::move(pieces)); }
  void operator()(const Statement& s, std::vector<std::string> pieces) const {
    sink_(s.at(), std::move(pieces));
  }
  void operator()(const RouteLine& r, std::vector<std::string> pieces) const {
    sink_(r.at(), std::move(pieces));
  }

 private:
  Sink sink_;
};

struct RuleContext {
  const Reading& reading;
  const CheckOptions& options;
};

struct RuleExample {
  using Files = std::vector<std::pair<std::string, std::string>>;
  using Refused = std::vector<MemoryFiles::Refused>;
  using Entries = MemoryFiles::Entries;
  RuleExample(Port port, std::string text, std::string finding, std::string quiet,
              Files beside = {}, Refused refused = {}, Entries entries = {})
      : port(port),
        text(std::move(text)),
        finding(std::move(finding)),
        quiet(std::move(quiet)),
        beside(std::move(beside)),
        refused(std::move(refused)),
        entries(std::move(entries)) {}

  Port port;
  std::string text;     // the rule gives exactly one finding here...
  std::string finding;  // ...this one, "LINE: message" ("FILE:LINE: message" in another file)
  std::string quiet;    // and none here
  Files beside;         // the files beside both: name ("/" between folders) and bytes
  Refused refused;      // and the names there that are not to be read
  Entries entries;      // and the folders and programs of the host, by path
};

struct Rule {
  std::string_view name;
  Severity severity;
  std::string_view message;
  void (*line)(const Statement&, const RuleContext&, const Say&) = nullptr;
  void (*file)(const RuleContext&, const Say&) = nullptr;
  RuleExample example;
  void (*route)(const RouteLine&, const RuleContext&, const Say&) = nullptr;
};

const std::vector<Rule>& checkRules();

}  // namespace tolvane::check
