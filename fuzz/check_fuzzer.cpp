// check_fuzzer: tolvane-check's engine, in-process, on a tree of files made
// from the input, read as the DOS builds and as the Unix port read it.
//
// The input is SQUISH.CFG, then any number of files, each "\x1E" NAME "\n"
// BYTES ("/" between folders in NAME): what the checked file includes, its
// routing file, a compress.cfg, loops and all. Beside them always stand a
// compress.cfg with an Archiver and an empty.cfg without, unless the input
// gives its own.
//
// Every report must hold together: findings sorted by file and line, on
// lines their file has, each of a rule of the table with that rule's
// severity, messages and report lines with every control byte spelt out, no
// password of a Password line in any message, the counts and the status
// those of the findings. And the DOS reading of the tree must give what the
// Unix port gives once the CR of each CR LF is gone, but for the rules about
// line ends, the paths each port holds and the routing file (which reads
// its CR as a byte of the line). A tree whose lines end in CR CR LF, that
// holds a NUL (which the CR's removal may move into a file's first 4096
// bytes), a Ctrl-Z (which ends DOS text only) or Feature32 (a keyword of the
// Unix port's, not of DOS Squish's), is left out of that. Anything else, and
// anything the sanitizers see, ends the run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "check/check.h"
#include "check/check_rules.h"
#include "expect.h"
#include "squishcfg/files.h"

namespace {

using tolvane::check::CheckOptions;
using tolvane::check::CheckResult;
using tolvane::check::Finding;
using tolvane::check::FoundFile;
using tolvane::check::MemoryFiles;
using tolvane::check::Port;
using tolvane::check::Severity;

constexpr char kFileMark = '\x1E';

struct Tree {
  std::string root;
  MemoryFiles::Files files;
};

Tree treeOf(std::string_view bytes) {
  Tree tree;
  std::size_t mark = bytes.find(kFileMark);
  tree.root = std::string(bytes.substr(0, mark));
  bool compress = false;
  bool empty = false;
  while (mark != std::string_view::npos) {
    const std::size_t next = bytes.find(kFileMark, mark + 1);
    const std::string_view part = bytes.substr(
        mark + 1, next == std::string_view::npos ? std::string_view::npos : next - mark - 1);
    const std::size_t lf = part.find('\n');
    const std::string name(part.substr(0, lf));
    compress = compress || name == "compress.cfg";
    empty = empty || name == "empty.cfg";
    tree.files.emplace_back(name, lf == std::string_view::npos ? "" : part.substr(lf + 1));
    mark = next;
  }
  if (!compress) {
    tree.files.emplace_back("compress.cfg", "Archiver ZIP\r\n");
  }
  if (!empty) {
    tree.files.emplace_back("empty.cfg", "; none\n");
  }
  return tree;
}

// Both ports look names up exactly here, so that their reports can be set
// side by side.
class ExactFiles : public tolvane::check::FileLookup {
 public:
  explicit ExactFiles(MemoryFiles::Files files) : files_(std::move(files)) {}
  FoundFile find(const std::vector<std::string_view>& parts, bool,
                 std::size_t mostBytes) const override {
    return files_.find(parts, false, mostBytes);
  }
  // The tree's folders and nothing else, for the folders and archivers the
  // Unix port needs.
  tolvane::check::Entry entryAt(std::string_view path) const override {
    return files_.entryAt(path);
  }

 private:
  MemoryFiles files_;
};

std::size_t lineCount(std::string_view bytes) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < bytes.size(); ++lines) {
    const std::size_t lf = bytes.find('\n', at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  return lines;
}

// The passwords that no finding may show: those of Password lines that
// stand nowhere else in the tree, in full printable bytes.
std::vector<std::string> passwordsOf(const Tree& tree, std::string_view all) {
  std::vector<std::string> out;
  auto scan = [&](std::string_view bytes) {
    for (const auto& s : tolvane::check::statementsOf(bytes, Port::Dos)) {
      const auto password = s.password();
      if (!password || password->size() < 6 || s.continued || !s.lastPiece) {
        continue;
      }
      const bool printable = std::all_of(password->begin(), password->end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
      });
      const std::size_t first = all.find(*password);
      if (printable && first != std::string_view::npos &&
          all.find(*password, first + 1) == std::string_view::npos) {
        out.emplace_back(*password);
      }
    }
  };
  scan(tree.root);
  for (const auto& [name, bytes] : tree.files) {
    scan(bytes);
  }
  return out;
}

void checkReport(const CheckResult& result, const Tree& tree, Port port,
                 const std::vector<std::string>& passwords) {
  static const std::map<std::string_view, Severity> severities = [] {
    std::map<std::string_view, Severity> m;
    for (const auto& rule : tolvane::check::checkRules()) {
      m.emplace(rule.name, rule.severity);
    }
    return m;
  }();
  static const std::map<std::string_view, std::string_view> messages = [] {
    std::map<std::string_view, std::string_view> m;
    for (const auto& rule : tolvane::check::checkRules()) {
      m.emplace(rule.name, rule.message);
    }
    return m;
  }();
  EXPECT(!result.files.empty() && result.files[0] == "SQUISH.CFG");
  std::vector<std::size_t> lastLines;
  for (const std::string& name : result.files) {
    std::string_view bytes = tree.root;
    if (&name != &result.files[0]) {
      const auto it = std::find_if(tree.files.begin(), tree.files.end(),
                                   [&name](const auto& f) { return f.first == name; });
      EXPECT(it != tree.files.end());
      bytes = it->second;
    }
    lastLines.push_back(std::max<std::size_t>(1, lineCount(bytes)));
  }
  std::size_t counts[3] = {0, 0, 0};
  std::pair<std::size_t, std::size_t> previous{0, 1};
  for (const Finding& f : result.findings) {
    EXPECT(f.file < result.files.size() && f.line >= 1 && f.line <= lastLines[f.file]);
    EXPECT(std::pair(f.file, f.line) >= previous);
    previous = {f.file, f.line};
    const auto rule = severities.find(f.rule);
    EXPECT(rule != severities.end() && rule->second == f.severity);
    EXPECT(!(port == Port::Dos && f.rule == "crlf-unix"));
    EXPECT(!(port == Port::Unix && f.rule == "crlf"));
    for (const char c : f.message) {
      const auto code = static_cast<unsigned char>(c);
      EXPECT(code >= 0x20 && code != 0x7F);
    }
    for (const std::string& password : passwords) {
      // Messages name files and say words of their own, and a password may
      // be spelt as one of them.
      const bool named =
          std::any_of(result.files.begin(), result.files.end(),
                      [&](const auto& n) { return n.find(password) != std::string::npos; }) ||
          messages.at(f.rule).find(password) != std::string_view::npos;
      EXPECT(named || f.message.find(password) == std::string::npos);
    }
    ++counts[static_cast<int>(f.severity)];
  }
  EXPECT(counts[0] == result.errors && counts[1] == result.warnings && counts[2] == result.notes);
  EXPECT(result.status() == (result.errors + result.warnings > 0 ? 1 : 0));
  const std::string report = tolvane::check::reportText(result);
  EXPECT(static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')) ==
         result.findings.size() + 1);
  // The file names that begin each line too have their control bytes spelt
  // out.
  EXPECT(std::all_of(report.begin(), report.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return c == '\n' || (code >= 0x20 && code != 0x7F);
  }));
}

// The findings that do not depend on how line ends are read.
std::string portFree(const CheckResult& result) {
  std::string out;
  for (const Finding& f : result.findings) {
    if (f.rule == "crlf" || f.rule == "crlf-unix" || f.rule == "mixed-line-ends" ||
        f.rule.starts_with("unix-") || f.rule == "area-redeclared-unix" ||
        f.rule == "area-new-path" || f.rule == "area-held-path" || f.rule == "area-empty-path" ||
        f.rule.starts_with("route-")) {
      continue;
    }
    out += result.files[f.file] + ":" + std::to_string(f.line) + " " + std::string(f.rule) + " " +
           f.message + "\n";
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

CheckResult checked(const Tree& tree, Port port) {
  const ExactFiles files(tree.files);
  CheckOptions options;
  options.port = port;
  options.files = &files;
  return tolvane::check::checkSquishConfig(tree.root, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Tree tree = treeOf(bytes);
  const std::vector<std::string> passwords = passwordsOf(tree, bytes);
  const CheckResult dos = checked(tree, Port::Dos);
  const CheckResult unix = checked(tree, Port::Unix);
  checkReport(dos, tree, Port::Dos, passwords);
  checkReport(unix, tree, Port::Unix, passwords);

  Tree lf = tree;
  lf.root = withoutCrOfCrLf(lf.root);
  for (auto& [name, file] : lf.files) {
    file = withoutCrOfCrLf(file);
  }
  const CheckResult unixOfLf = checked(lf, Port::Unix);
  checkReport(unixOfLf, lf, Port::Unix, passwords);
  const std::string folded = tolvane::check::upperCased(bytes);
  if (bytes.find("\r\r\n") == std::string_view::npos &&
      bytes.find('\0') == std::string_view::npos && bytes.find('\x1A') == std::string_view::npos &&
      folded.find("FEATURE32") == std::string::npos) {
    EXPECT(portFree(dos) == portFree(unixOfLf));
  }
  return 0;
}
