#pragma once

// tolvane-check's engine: reads a Squish configuration the way Squish reads
// it (squish_reading.h), with the files it includes and its routing file,
// lets every rule of the table (check_rules.h) look at each statement, each
// routing line and the whole, and reports the findings by file and line in
// the compiler convention, "FILE:LINE: severity: message".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/squish_reading.h"

namespace tolvane::check {

enum class Severity {
  Error,    // Squish crashes, stops or sets mail aside
  Warning,  // Squish reads the line differently from what it says
  Note,     // what the sysop should know
};

std::string_view severityName(Severity severity);

struct Finding {
  std::size_t file;  // an index into CheckResult::files
  std::size_t line;
  Severity severity;
  std::string_view rule;
  std::string message;
};

struct CheckOptions {
  Port port = Port::Dos;
  std::string fileName = "SQUISH.CFG";  // as the findings name the file
  std::string fileKey;                  // as `files` keys it; none: the name
  const FileLookup* files = nullptr;    // none: files beside it are not looked at
};

struct CheckResult {
  std::vector<std::string> files;  // the names of the files read, the checked one first
  // By file and line, and on one line in the order of the rules.
  std::vector<Finding> findings;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t notes = 0;

  // 0 when nothing but notes was found, 1 with warnings or errors.
  int status() const { return errors + warnings > 0 ? 1 : 0; }
};

CheckResult checkSquishConfig(std::string_view bytes, const CheckOptions& options);

// "FILE:LINE: severity: message" and a newline.
std::string findingLine(const CheckResult& result, const Finding& finding);
// "FILE: 1 error, 2 warnings, 0 notes" and a newline, naming the checked file.
std::string summaryLine(const CheckResult& result);
// One line for each finding, then the summary.
std::string reportText(const CheckResult& result);

// A text from the file as the messages show it: in double quotes, with tab,
// backspace, CR and the other control bytes spelt out (<TAB>, <BS>, <CR>,
// <x1B>), every other byte as it is.
std::string quoted(std::string_view text);
// The same without the quotes: a file's name where a finding names it.
std::string spelt(std::string_view text);

// Fills each "{}" of `message` with the next of `pieces`.
std::string filled(std::string_view message, const std::vector<std::string>& pieces);

}  // namespace tolvane::check
