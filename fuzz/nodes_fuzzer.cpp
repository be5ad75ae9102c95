// nodes_fuzzer: tolvane-nodes' text builders, in-process, on any bytes taken
// as FASTECHO.CFG of either revision, node records of random bytes
// included, each beside a few SQUISH.CFGs: none, one of CR LF lines with
// OutBound lines, one of LF lines with Secure and BinkPoint, and the
// input's own last bytes, which are also the input's name beside the
// first; and once more for the Unix port, with C:\ mapped to /srv/fido/.
//
// Where the converter would stop or refuse, nothing is built. Otherwise
// ROUTE.CFG and NODES.CFG must come out the same each time they are handed
// over, end every line in the one line end (LF for the Unix port) with no
// CR, LF or Ctrl-Z inside a line, and keep Squish's limits: 255 bytes and
// 60 addresses a routing line, 4096 bytes and 127 words a configuration
// line, 64 addresses a Pack or EchoArea line; and no NoArc beside
// ArcmailAttach. The Password lines must be exactly those of the nodes
// whose first record holds a password Squish can read, in node order, read
// here straight from the records' bytes. And no password may show anywhere
// else: with every password emptied, the texts but for their Password
// lines, the warnings but for the ones about passwords, and the summary's
// lists come out the same. For the Unix port, every path under C:\ is
// written under /srv/fido with slashes, and no DOS path keeps a backslash.
// Appending the Include keeps every byte of the SQUISH.CFG. Anything else,
// and anything the sanitizers see, ends the run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "expect.h"
#include "fastecho/nodes.h"
#include "fastecho/read_any.h"
#include "fastecho/source.h"
#include "squish/existing_squish.h"
#include "squish/nodes_text.h"
#include "squish/ordering.h"
#include "squish/refusals.h"
#include "squish/unix_paths.h"

namespace {

using tolvane::ExistingSquish;
using tolvane::LineEnd;

constexpr std::size_t kHeaderSize = 4644;
constexpr std::size_t kPasswordSize = 9;

// tolvane-nodes --unix C:\=/srv/fido/
tolvane::PathMap mapOfDriveC() {
  std::string why;
  const std::optional<tolvane::PathMap> map = tolvane::readPathMap("C:\\=/srv/fido/", why);
  EXPECT(map);
  return *map;
}

struct Built {
  std::string route;
  std::string nodes;
  std::vector<std::string> warnings;
  std::vector<std::string> archivers;
  std::vector<std::string> folders;
  std::size_t passwords = 0;
  LineEnd end = LineEnd::CrLf;
};

Built build(const tolvane::ConfigImage& image, const tolvane::AreaList& alist,
            const ExistingSquish* squish, std::string_view name, tolvane::UnixPaths* unix) {
  const tolvane::NodeList nodes(image);
  const tolvane::NodesPlan plan({image, alist, nodes, squish, name, "0", unix});
  Built out;
  out.route = plan.routeText();
  out.nodes = plan.nodesText();
  // The same bytes when they are handed over a piece at a time.
  tolvane::PlannedText route(plan, tolvane::PlannedText::Which::Route);
  EXPECT(tolvane::wholeText(route) == out.route);
  tolvane::PlannedText text(plan, tolvane::PlannedText::Which::Nodes);
  EXPECT(tolvane::wholeText(text) == out.nodes);
  out.warnings = plan.warnings();
  out.archivers = plan.archivers();
  // The folders NODES.CFG names: its zones' Outbound folders, then its
  // areas' paths.
  const tolvane::NamedFolders named = plan.namedFolders();
  out.folders.assign(named.outbounds.begin(), named.outbounds.end());
  out.folders.insert(out.folders.end(), named.areaPaths.begin(), named.areaPaths.end());
  out.passwords = plan.counts().passwords;
  out.end = plan.lineEnd();
  return out;
}

std::vector<std::string_view> linesOf(std::string_view text, LineEnd end) {
  const std::string_view ending = end == LineEnd::CrLf ? "\r\n" : "\n";
  EXPECT(text.ends_with(ending));
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::string_view line = text.substr(at, lf + 1 - at);
    EXPECT(line.ends_with(ending));
    lines.push_back(line.substr(0, line.size() - ending.size()));
    EXPECT(lines.back().find_first_of("\r\n\x1A") == std::string_view::npos);
    at = lf + 1;
  }
  return lines;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\b')) {
      ++at;
    }
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\b') {
      ++at;
    }
    if (at > start) {
      words.push_back(line.substr(start, at - start));
    }
  }
  return words;
}

bool isAddress(std::string_view word) {
  return !word.empty() && word.front() >= '0' && word.front() <= '9' &&
         word.find(':') != std::string_view::npos;
}

void checkRoute(const Built& b) {
  const std::vector<std::string_view> lines = linesOf(b.route, b.end);
  EXPECT(lines.size() >= 2);
  EXPECT(lines[0] == tolvane::kRouteFirstLine);
  const std::size_t endBytes = b.end == LineEnd::CrLf ? 2 : 1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT(lines[i].size() + endBytes <= 255);
    if (i == 1) {
      EXPECT(lines[i].starts_with("; "));
      continue;
    }
    const auto words = wordsOf(lines[i]);
    EXPECT(words.size() >= 3 && words[0] == "Send");
    const std::size_t head = words[2] == "NoArc" ? 3 : 2;
    EXPECT(words.size() > head && words.size() - head <= 60);
    for (std::size_t w = head; w < words.size(); ++w) {
      EXPECT(isAddress(words[w]) && words[w].size() < 64);
    }
  }
}

// Every line of NODES.CFG but its Password lines, and those as written.
struct NodesLines {
  std::string other;
  std::vector<std::string> passwords;
};

NodesLines checkNodes(const Built& b) {
  const std::vector<std::string_view> lines = linesOf(b.nodes, b.end);
  EXPECT(lines.size() >= 3);
  EXPECT(lines[0] == tolvane::kNodesFirstLine);
  EXPECT(lines[2] == "Routing ROUTE.CFG");
  const std::size_t endBytes = b.end == LineEnd::CrLf ? 2 : 1;
  NodesLines out;
  for (const std::string_view line : lines) {
    EXPECT(line.size() + endBytes <= 4096);
    if (line.starts_with("Password ")) {
      out.passwords.emplace_back(line);
      continue;
    }
    out.other += line;
    out.other += '\n';
    if (line.starts_with(";")) {
      continue;
    }
    const auto words = wordsOf(line);
    EXPECT(!words.empty() && words.size() <= 127);
    // Pack NAME ADDRESS...; EchoArea TAG PATH -FLAG... ADDRESS...
    if (words[0] == "Pack") {
      EXPECT(words.size() >= 3 && words.size() - 2 <= 64);
      EXPECT(std::all_of(words.begin() + 2, words.end(), isAddress));
    } else if (words[0] == "EchoArea") {
      EXPECT(words.size() >= 5);
      const auto links = std::count_if(words.begin() + 3, words.end(),
                                       [](std::string_view w) { return !w.starts_with('-'); });
      EXPECT(links >= 1 && links <= 64);
    }
  }
  return out;
}

// Where the node records lie in the file and how they are laid out, for
// either revision; the reader has found them whole.
struct NodeTable {
  std::size_t at = 0;
  std::size_t size = 0;  // of one record
  std::size_t password = 0;
  std::size_t count = 0;
};

NodeTable nodeTableOf(std::span<const std::uint8_t> bytes, std::size_t count) {
  const auto u16 = [bytes](std::size_t at) {
    return static_cast<std::size_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  const std::size_t offset = u16(4640) | (u16(4642) << 16);
  const bool revision6 = u16(0) == 6;
  return {kHeaderSize + offset, revision6 ? u16(4638) : 306, revision6 ? 27u : 24u, count};
}

std::string addressText(std::span<const std::uint8_t> record) {
  const auto part = [record](std::size_t at) {
    return std::to_string(record[at] | (record[at + 1] << 8));
  };
  return part(0) + ":" + part(2) + "/" + part(4) + "." + part(6);
}

// The Password lines the records call for, read from their bytes: for each
// address whose zone is not 0, its first record's password, when it is not
// empty, shorter than nine bytes and of bytes above 0x20 but ";".
std::vector<std::string> expectedPasswords(std::span<const std::uint8_t> bytes,
                                           const NodeTable& table) {
  std::vector<std::string> seen;
  std::vector<std::string> out;
  for (std::size_t r = 0; r < table.count; ++r) {
    const auto record = bytes.subspan(table.at + r * table.size, table.size);
    if ((record[0] | record[1]) == 0) {
      continue;
    }
    const std::string address = addressText(record);
    if (std::find(seen.begin(), seen.end(), address) != seen.end()) {
      continue;
    }
    seen.push_back(address);
    std::string password;
    for (std::size_t i = 0; i < kPasswordSize && record[table.password + i] != 0; ++i) {
      password += static_cast<char>(record[table.password + i]);
    }
    const bool readable = !password.empty() && password.size() < kPasswordSize &&
                          std::none_of(password.begin(), password.end(), [](char c) {
                            return static_cast<unsigned char>(c) < 0x21 || c == ';';
                          });
    if (readable) {
      out.push_back("Password " + address + " " + password);
    }
  }
  return out;
}

bool aboutPassword(const std::string& warning) {
  return warning.ends_with(
             ": its packet password has 9 characters, which overrun Squish's "
             "9-byte buffer: no Password line") ||
         warning.ends_with(
             ": its packet password holds a blank, tab, backspace, \";\" or control "
             "byte, where Squish splits the line: no Password line");
}

void checkAppend(const std::string& old, const ExistingSquish& facts) {
  tolvane::IncludedSquish appended(old, facts);
  const std::string text = tolvane::wholeText(appended);
  const std::string end = facts.lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
  // Before the first Ctrl-Z, where DOS Squish stops reading, or at the end.
  const std::size_t at = std::min(old.find('\x1A'), old.size());
  const std::string before = old.substr(0, at);
  const bool ended = before.empty() || before.back() == '\n';
  EXPECT(text == before + (ended ? "" : end) + "Include NODES.CFG" + end + old.substr(at));
}

// Whether a Send line of ROUTE.CFG says NoArc. The comment lines above them
// quote the input's name, which may hold the word too.
bool sendsBarePackets(std::string_view route) {
  for (std::size_t at = 0; at < route.size();) {
    const std::size_t end = std::min(route.find('\n', at), route.size());
    const std::string_view line = route.substr(at, end - at);
    if (line.starts_with("Send ") && line.find(" NoArc ") != std::string_view::npos) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The texts, their passwords, and that no password shows anywhere else;
// returns the texts built.
Built checkBuilt(tolvane::ConfigImage& image, const tolvane::AreaList& alist,
                 const ExistingSquish* squish, std::string_view name, tolvane::UnixPaths* unix,
                 const std::vector<std::string>& wanted) {
  Built built = build(image, alist, squish, name, unix);
  checkRoute(built);
  const NodesLines lines = checkNodes(built);
  EXPECT(lines.passwords == wanted);
  EXPECT(built.passwords == wanted.size());
  // Squish sends no bare packets as attaches.
  const std::string_view attach =
      built.end == LineEnd::CrLf ? "\nArcmailAttach\r\n" : "\nArcmailAttach\n";
  EXPECT(built.nodes.find(attach) == std::string::npos || !sendsBarePackets(built.route));

  // The same with every password emptied, then put back.
  std::vector<std::string_view> saved;
  for (tolvane::NodeRecord& record : image.nodes) {
    saved.push_back(record.password);
    record.password = {};
  }
  std::optional<tolvane::UnixPaths> blankPaths;
  if (unix != nullptr) {
    blankPaths.emplace(std::vector{mapOfDriveC()});
  }
  const Built blank = build(image, alist, squish, name, blankPaths ? &*blankPaths : nullptr);
  for (std::size_t r = 0; r < image.nodes.size(); ++r) {
    image.nodes[r].password = saved[r];
  }

  EXPECT(blank.route == built.route);
  EXPECT(checkNodes(blank).other == lines.other);
  std::vector<std::string> warnings;
  std::copy_if(built.warnings.begin(), built.warnings.end(), std::back_inserter(warnings),
               [](const std::string& w) { return !aboutPassword(w); });
  EXPECT(warnings == blank.warnings);
  EXPECT(built.archivers == blank.archivers && built.folders == blank.folders);
  for (const std::string& warning : built.warnings) {
    EXPECT(warning.find('\n') == std::string::npos && warning.find('\r') == std::string::npos);
  }
  return built;
}

bool underDriveC(std::string_view path) {
  return path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':' &&
         (path.size() == 2 || path[2] == '\\');
}

// A path the Unix set writes for the DOS path `dos`: under /srv/fido when
// C:\ begins it, and with no backslash unless it was a Unix path already.
void checkUnixPath(std::string_view dos, std::string_view written) {
  if (underDriveC(dos)) {
    EXPECT(written.starts_with("/srv/fido"));
  }
  if (!dos.starts_with('/')) {
    EXPECT(written.find('\\') == std::string_view::npos);
  }
}

// The paths of the Unix NODES.CFG: each EchoArea line's, as its area gives
// it (a passthrough area without one gets a folder beside the outbound),
// and each zone's Outbound folder beside the outbound.
void checkUnixPaths(const tolvane::ConfigImage& image, const Built& built) {
  EXPECT(built.end == LineEnd::Lf);
  EXPECT(built.route.find('\r') == std::string::npos);
  EXPECT(built.nodes.find('\r') == std::string::npos);
  const std::string_view outbound = image.outboundPath;
  const std::string_view parent = outbound.substr(0, outbound.rfind('\\') + 1);
  for (const std::string_view line : linesOf(built.nodes, LineEnd::Lf)) {
    const auto words = wordsOf(line);
    if (line.starts_with("Outbound ")) {
      EXPECT(words.size() == 3);
      checkUnixPath(std::string(parent) + "ZONE", words[1]);
      continue;
    }
    if (!line.starts_with("EchoArea ")) {
      continue;
    }
    const auto area = std::find_if(image.areas.begin(), image.areas.end(), [&](const auto& a) {
      return (a.exported() || a.storage == 7) && a.tag == words[1];
    });
    EXPECT(area != image.areas.end());
    checkUnixPath(area->path.empty() ? std::string(parent) : std::string(area->path), words[2]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto image = std::make_unique<tolvane::ConfigImage>();
  tolvane::AreaList alist;
  tolvane::MemorySource in(bytes);
  const tolvane::ReadOutcome outcome =
      tolvane::readAnyRevision(in, "tolvane-nodes", "FASTECHO.CFG", *image);
  if (outcome.stopped()) {
    return 0;
  }
  if (!tolvane::findRefusals(*image).empty()) {
    return 0;
  }
  alist = tolvane::listAreas(*image);

  const std::string tail(
      reinterpret_cast<const char*>(data) + size - std::min<std::size_t>(size, 700),
      std::min<std::size_t>(size, 700));
  const std::optional<std::string> squishes[] = {
      std::nullopt,
      std::string("Address 2:240/1.0\r\nOutBound C:\\FD\\OUT\r\nOutbound C:\\FD\\OUT 3\r\n"
                  "Outbound C:\\FD\\Z2 2\r\nInclude nodes.cfg\r\n"),
      std::string("Secure\nBinkPoint\nOutBound C:\\OUT\nOutbound C:\\ALL"),
      tail,
  };
  const std::vector<std::string> wanted =
      expectedPasswords(bytes, nodeTableOf(bytes, image->nodes.size()));
  for (const auto& squish : squishes) {
    std::optional<ExistingSquish> facts;
    if (squish) {
      facts = tolvane::readExistingSquish(*squish);
      checkAppend(*squish, *facts);
    }
    // The input's name: its last bytes, up to past where it is cut.
    const std::string_view name =
        squish ? std::string_view("FASTECHO.CFG") : std::string_view(tail).substr(0, 230);
    checkBuilt(*image, alist, facts ? &*facts : nullptr, name, nullptr, wanted);
  }
  tolvane::UnixPaths paths({mapOfDriveC()});
  const Built built = checkBuilt(*image, alist, nullptr, "FASTECHO.CFG", &paths, wanted);
  checkUnixPaths(*image, built);
  return 0;
}
