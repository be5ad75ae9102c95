// check_fuzzer: tolvane-check's engine, in-process, on any bytes taken as
// SQUISH.CFG, read as the DOS builds and as the Unix port read it.
//
// Every report must hold together: findings sorted by line, on lines the
// file has, each of a rule of the table with that rule's severity, messages
// on one line with every control byte spelt out, the counts and the status
// those of the findings. And the DOS reading of a file must give what the
// Unix port gives once the CR of each CR LF is gone, but for the rules about
// line ends and the Unix port's paths (a file whose lines end in CR CR LF
// is left out of that: without the one CR its lines still end in CR LF).
// Anything else, and anything the
// sanitizers see, ends the run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "check/check.h"
#include "check/check_rules.h"
#include "expect.h"

namespace {

using tolvane::check::CheckOptions;
using tolvane::check::CheckResult;
using tolvane::check::Finding;
using tolvane::check::Port;
using tolvane::check::Severity;

CheckOptions options(Port port) {
  CheckOptions o;
  o.port = port;
  // Beside the file: compress.cfg with an Archiver and empty.cfg without, the
  // same to both ports so that their reports can be set side by side.
  o.beside = [](std::string_view name, bool) -> std::optional<std::string> {
    if (name == "compress.cfg") {
      return std::string("Archiver ZIP\r\n");
    }
    if (name == "empty.cfg") {
      return std::string("; none\n");
    }
    return std::nullopt;
  };
  return o;
}

std::size_t lineCount(std::string_view bytes) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < bytes.size(); ++lines) {
    const std::size_t lf = bytes.find('\n', at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  return lines;
}

void checkReport(const CheckResult& result, std::string_view bytes, Port port) {
  static const std::map<std::string_view, Severity> severities = [] {
    std::map<std::string_view, Severity> m;
    for (const auto& rule : tolvane::check::checkRules()) {
      m.emplace(rule.name, rule.severity);
    }
    return m;
  }();
  const std::size_t lastLine = std::max<std::size_t>(1, lineCount(bytes));
  std::size_t counts[3] = {0, 0, 0};
  std::size_t previous = 1;
  for (const Finding& f : result.findings) {
    EXPECT(f.line >= previous && f.line <= lastLine);
    previous = f.line;
    const auto rule = severities.find(f.rule);
    EXPECT(rule != severities.end() && rule->second == f.severity);
    EXPECT(!(port == Port::Dos && f.rule == "crlf-unix"));
    EXPECT(!(port == Port::Unix && f.rule == "crlf"));
    for (const char c : f.message) {
      const auto code = static_cast<unsigned char>(c);
      EXPECT(code >= 0x20 && code != 0x7F);
    }
    ++counts[static_cast<int>(f.severity)];
  }
  EXPECT(counts[0] == result.errors && counts[1] == result.warnings && counts[2] == result.notes);
  EXPECT(result.status() == (result.errors + result.warnings > 0 ? 1 : 0));
  const std::string report = tolvane::check::reportText(result, "SQUISH.CFG");
  EXPECT(static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')) ==
         result.findings.size() + 1);
}

// The findings that do not depend on how line ends are read.
std::string portFree(const CheckResult& result) {
  std::string out;
  for (const Finding& f : result.findings) {
    if (f.rule == "crlf" || f.rule == "crlf-unix" || f.rule == "mixed-line-ends" ||
        f.rule == "unix-empty-path") {
      continue;
    }
    out += std::to_string(f.line) + " " + std::string(f.rule) + " " + f.message + "\n";
  }
  return out;
}

std::string withoutCrOfCrLf(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      out += bytes[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CheckResult dos = tolvane::check::checkSquishConfig(bytes, options(Port::Dos));
  const CheckResult unix = tolvane::check::checkSquishConfig(bytes, options(Port::Unix));
  checkReport(dos, bytes, Port::Dos);
  checkReport(unix, bytes, Port::Unix);

  const std::string lf = withoutCrOfCrLf(bytes);
  const CheckResult unixOfLf = tolvane::check::checkSquishConfig(lf, options(Port::Unix));
  checkReport(unixOfLf, lf, Port::Unix);
  if (bytes.find("\r\r\n") == std::string_view::npos) {
    EXPECT(portFree(dos) == portFree(unixOfLf));
  }
  return 0;
}
