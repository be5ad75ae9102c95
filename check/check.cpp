/*
 * Runs the table of rules over a configuration and turns what they report into findings, counts
 * and text. checkSquishConfig reads the bytes once, gives each rule a callback that appends to one
 * shared list, and makes three passes: statements, routing lines, then the whole. That list is
 * sorted, thinned of repeats and counted into the CheckResult that the text functions print. A
 * finding names its file by index, so it can be printed only with the result it came from.
 */
#include "check/check.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "check/check_rules.h"

namespace tolvane::check {
namespace {

// Adds a plain "s" for every count but 1, so 0 gives "0 errors"; the noun passed in must form its
// plural that way.
std::string counted(std::size_t n, std::string_view what) {
  std::string text = std::to_string(n);
  text += ' ';
  text += what;
  if (n != 1) {
    text += 's';
  }
  return text;
}

}  // namespace

std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "note";
}

std::string spelt(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the test for less than
    // 0x20; the cast keeps such bytes as they are.
    const auto code = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "<TAB>";
    } else if (c == '\b') {
      out += "<BS>";
    } else if (c == '\r') {
      out += "<CR>";
    } else if (code < 0x20 || code == 0x7F) {
      char spelt[8];
      std::snprintf(spelt, sizeof spelt, "<x%02X>", code);
      out += spelt;
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out += spelt(text);
  out += '"';
  return out;
}

std::string filled(std::string_view message, const std::vector<std::string>& pieces) {
  std::string out;
  std::size_t next = 0;
  while (!message.empty()) {
    const std::size_t hole = message.find("{}");
    out += message.substr(0, hole);
    if (hole == std::string_view::npos) {
      break;
    }
    // A hole with no piece left vanishes, and pieces beyond the last hole are dropped. Pieces go
    // straight to out and are not searched, so a "{}" in text from the configuration stays as it
    // is.
    if (next < pieces.size()) {
      out += pieces[next++];
    }
    message.remove_prefix(hole + 2);
  }
  return out;
}

CheckResult checkSquishConfig(std::string_view bytes, const CheckOptions& options) {
  const Reading reading = readConfiguration(
      std::string(bytes), options.fileName,
      options.fileKey.empty() ? options.fileName : options.fileKey, options.port, options.files);
  const RuleContext context{reading, options};
  const std::vector<Rule>& rules = checkRules();

  // Findings come in the order of the statements; one sort by file, line
  // and rule then leaves the findings of one line in the order of the
  // table, each rule's in the order it gave them.
  struct Keyed {
    std::size_t rule;
    std::size_t seq;
    Finding finding;
  };
  std::vector<Keyed> found;
  std::vector<Say> says;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // i is captured by value, as each callback must keep its own rule; found and rules are shared
    // by reference and outlive the callbacks.
    says.emplace_back([&found, &rules, i](At at, std::vector<std::string> pieces) {
      const Rule& rule = rules[i];
      found.push_back({i,
                       found.size(),
                       {at.file, at.line, rule.severity, rule.name, filled(rule.message, pieces)}});
    });
  }
  forEachStatement(reading, [&](const Statement& statement) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].line != nullptr) {
        rules[i].line(statement, context, says[i]);
      }
    }
  });
  // A routing file marked binary or foreign gets no route pass; the whole-file rules below still
  // run.
  if (const SourceFile* routing =
          reading.routingFile ? &reading.files[*reading.routingFile] : nullptr;
      routing != nullptr && !routing->binary && !routing->foreign) {
    forEachRouteLine(routing->text, *reading.routingFile, [&](const RouteLine& route) {
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].route != nullptr) {
          rules[i].route(route, context, says[i]);
        }
      }
    });
  }
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].file != nullptr) {
      rules[i].file(context, says[i]);
    }
  }
  // seq makes each key unique, so std::sort, which is not stable, still gives one fixed order.
  std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.finding.file, a.finding.line, a.rule, a.seq) <
           std::tie(b.finding.file, b.finding.line, b.rule, b.seq);
  });
  CheckResult result;
  for (const SourceFile& file : reading.files) {
    result.files.push_back(file.name);
  }
  for (const Keyed& k : found) {
    const Finding& f = k.finding;
    // A file that Squish reads twice gives its lines' findings once.
    if (!result.findings.empty()) {
      const Finding& last = result.findings.back();
      if (last.file == f.file && last.line == f.line && last.rule == f.rule &&
          last.message == f.message) {
        // Skipped before the counting, so the three totals match the findings kept.
        continue;
      }
    }
    result.findings.push_back(f);
    switch (f.severity) {
      case Severity::Error:
        ++result.errors;
        break;
      case Severity::Warning:
        ++result.warnings;
        break;
      case Severity::Note:
        ++result.notes;
        break;
    }
  }
  return result;
}

std::string findingLine(const CheckResult& result, const Finding& finding) {
  std::string text = spelt(result.files[finding.file]);
  text += ':';
  text += std::to_string(finding.line);
  text += ": ";
  text += severityName(finding.severity);
  text += ": ";
  text += finding.message;
  text += '\n';
  return text;
}

std::string summaryLine(const CheckResult& result) {
  // With no files the name is blank and the line starts with ": ".
  std::string text = result.files.empty() ? std::string() : spelt(result.files[0]);
  text += ": ";
  text += counted(result.errors, "error");
  text += ", ";
  text += counted(result.warnings, "warning");
  text += ", ";
  text += counted(result.notes, "note");
  text += '\n';
  return text;
}

std::string reportText(const CheckResult& result) {
  std::string text;
  for (const Finding& f : result.findings) {
    text += findingLine(result, f);
  }
  return text + summaryLine(result);
}

}  // namespace tolvane::check
