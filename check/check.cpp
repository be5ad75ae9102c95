#include "check/check.h"

#include <algorithm>
#include <cstdio>

#include "check/check_rules.h"

namespace tolvane::check {
namespace {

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

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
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
    if (next < pieces.size()) {
      out += pieces[next++];
    }
    message.remove_prefix(hole + 2);
  }
  return out;
}

CheckResult checkSquishConfig(std::string_view bytes, const CheckOptions& options) {
  const Reading reading = readSquishConfig(bytes, options.port);
  const RuleContext context{reading, options};
  const std::vector<Rule>& rules = checkRules();

  // Each rule reports in the order of the lines; one stable sort by line
  // then leaves the findings of one line in the order of the rules.
  CheckResult result;
  for (const Rule& rule : rules) {
    const Say say([&result, &rule](std::size_t line, std::vector<std::string> pieces) {
      result.findings.push_back({line, rule.severity, rule.name, filled(rule.message, pieces)});
    });
    if (rule.line != nullptr) {
      for (const Statement& statement : reading.statements) {
        rule.line(statement, context, say);
      }
    }
    if (rule.file != nullptr) {
      rule.file(context, say);
    }
  }
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  for (const Finding& f : result.findings) {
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

std::string findingLine(const Finding& finding, std::string_view fileName) {
  std::string text(fileName);
  text += ':';
  text += std::to_string(finding.line);
  text += ": ";
  text += severityName(finding.severity);
  text += ": ";
  text += finding.message;
  text += '\n';
  return text;
}

std::string summaryLine(const CheckResult& result, std::string_view fileName) {
  std::string text(fileName);
  text += ": ";
  text += counted(result.errors, "error");
  text += ", ";
  text += counted(result.warnings, "warning");
  text += ", ";
  text += counted(result.notes, "note");
  text += '\n';
  return text;
}

std::string reportText(const CheckResult& result, std::string_view fileName) {
  std::string text;
  for (const Finding& f : result.findings) {
    text += findingLine(f, fileName);
  }
  return text + summaryLine(result, fileName);
}

}  // namespace tolvane::check
