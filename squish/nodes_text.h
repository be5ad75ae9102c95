#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fastecho/config_image.h"
#include "fastecho/nodes.h"
#include "platform/platform.h"
#include "squish/existing_squish.h"
#include "squish/folders.h"
#include "squish/ordering.h"
#include "squish/text_pieces.h"
#include "squish/unix_paths.h"

namespace tolvane {

// The path as DOS Squish holds it after reading an area line
// (squishcfg/squish_text.h).
using squishcfg::heldPath;

// Everything tolvane-nodes decides about one loaded image before it writes:
// the texts of ROUTE.CFG and NODES.CFG, the warnings, and the counts of the
// summary. Texts quoted in warnings are escaped; no warning, comment or
// count ever holds a packet password.
class NodesPlan {
 public:
  struct Input {
    const ConfigImage& image;
    const AreaList& alist;  // the areas in the order their lines and comments take
    const NodeList& nodes;
    const ExistingSquish* squish;  // null when there is no SQUISH.CFG
    std::string_view inputName;
    std::string_view version;
    // The set turned for the Unix port of Squish (tolvane-nodes --unix): the
    // paths of NODES.CFG mapped by these, its lines and ROUTE.CFG's ended by
    // LF, folders compared as the Unix port compares them. Null for DOS,
    // OS/2 and Windows Squish.
    UnixPaths* unixPaths = nullptr;
    // Squish's default packer, in words for the warnings that give nodes to
    // it: which one SQUISH.CFG and compress.cfg make it, or that none was
    // found. Empty: "Squish's default packer" alone.
    std::string_view defaultPacker = {};
  };
  explicit NodesPlan(const Input& input);
  // The plan's texts and lines view what it holds.
  NodesPlan(const NodesPlan&) = delete;
  NodesPlan& operator=(const NodesPlan&) = delete;

  LineEnd lineEnd() const { return lineEnd_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The summary's counts.
  struct Counts {
    std::size_t nodes = 0;
    std::size_t links = 0;      // written on EchoArea lines
    std::size_t linkAreas = 0;  // areas with a links line
    std::size_t passwords = 0;
    std::size_t sendLines = 0;
    std::size_t recordsLeftOut = 0;
    std::size_t passwordsLeftOut = 0;
    std::size_t passiveLinks = 0;
    std::size_t linksLeftBehind = 0;  // in comments: areas tolvane does not write as EchoArea
    std::size_t areasLeftOut = 0;     // with links, but no line
    std::size_t emptyPassthrough = 0;
    std::size_t passiveOnly = 0;  // areas whose only links are passive nodes: no links line
  };
  const Counts& counts() const { return counts_; }
  // The packer names compress.cfg must define.
  const std::vector<std::string>& archivers() const { return archivers_; }
  // The paths of NODES.CFG's lines that name folders.
  NamedFolders namedFolders() const;

  // The two texts, whole.
  std::string_view routeText() const { return route_.text(); }
  std::string_view nodesText() const { return nodes_.text(); }

 private:
  enum class AreaLine : std::uint8_t { Links, Passthrough, Comment };
  // One area that gets a line or a comment in NODES.CFG.
  struct AreaPlan {
    std::size_t area = 0;
    AreaLine line = AreaLine::Links;
    std::span<const std::uint16_t> links;  // its active links
    // Links, Passthrough: the path its line gives, a view of the image or
    // of heldPaths_.
    std::string_view path;
    std::string_view pAddress;  // Passthrough: the -p address, if any (of akaTexts_)
  };
  // A node's address with a blank before it, as its links are written, in
  // room of a fixed size whose first 1 + kAddressTextSize bytes are copied
  // whole; 32 bytes with its size.
  struct LinkText {
    std::array<char, 31> bytes;
    std::uint8_t size;
    std::string_view text() const { return {bytes.data(), size}; }
  };
  struct NodePlan {
    bool password = false;  // a Password line
    int pack = -1;          // the entry of its Pack line, or none
    bool noArc = false;
    Flavour flavour = Flavour::Normal;
  };

  void planRecords();
  void planNodes();
  void planAttach();
  void planAreas();
  void planPassive(const std::vector<std::vector<std::string>>& passiveTags);
  void warn(std::string text) { warnings_.push_back(std::move(text)); }
  std::string nodeName(const Node& node) const;
  // A path as NODES.CFG writes it: mapped for the Unix port, and as Squish
  // holds an area's path after reading its line (a view of `path`, or of
  // the mapped path kept in heldPaths_).
  std::string ownPath(std::string_view path) const;
  std::string_view heldAreaPath(std::string_view path);
  // The text of AKA `aka`'s address, made once.
  std::string_view akaText(std::size_t aka);
  std::string defaultPacker() const;
  void header(TextBuilder& out, std::string_view firstLine) const;
  // Lines of `head` and the addresses of `nodes`, at most `perLine` a line
  // and lines of at most `maxBytes` bytes with their line end; returns how
  // many lines.
  std::size_t linksLines(TextBuilder& out, std::string_view head,
                         std::span<const std::uint16_t> nodes, std::size_t perLine,
                         std::size_t maxBytes) const;
  static char* putLink(char* to, const LinkText& link);
  void writeRoute();
  void writeNodes();

  Input in_;
  LineEnd lineEnd_ = LineEnd::CrLf;
  bool checkZones_ = false;
  bool secure_ = true;
  bool attach_ = false;
  bool logFile_ = false;
  std::vector<std::string> zoneOutbounds_;  // whole Outbound lines
  std::vector<std::string> zoneFolders_;    // their folders
  std::vector<NodePlan> nodePlans_;
  std::vector<AreaPlan> areaPlans_;
  std::vector<std::string> comments_;
  std::vector<std::string> warnings_;
  std::vector<std::string> archivers_;
  std::vector<bool> packerUsable_;
  std::vector<LinkText> linkTexts_;  // each node's
  // The paths of the area lines that are not views of the image: mapped,
  // or made for a passthrough area.
  std::deque<std::string> heldPaths_;
  std::vector<std::string> akaTexts_;  // each AKA's address, once asked for
  Counts counts_;
  TextBuilder route_;
  TextBuilder nodes_;
};

// One of the two texts as a file's whole text, handed over from the plan
// itself, which must outlive it.
class PlannedText final : public platform::FileText {
 public:
  enum class Which : std::uint8_t { Route, Nodes };
  PlannedText(const NodesPlan& plan, Which which)
      : text_(which == Which::Route ? plan.routeText() : plan.nodesText()) {}
  bool writeTo(platform::TextSink& sink) override { return writePieces(sink, text_); }

 private:
  std::string_view text_;
};

// The fixed first lines of the two files; a ROUTE.CFG that does not begin
// with its own was made by hand.
inline constexpr std::string_view kRouteFirstLine = "; ROUTE.CFG written by tolvane-nodes";
inline constexpr std::string_view kNodesFirstLine = "; NODES.CFG written by tolvane-nodes";
bool writtenByNodes(std::string_view routeBytes);

}  // namespace tolvane
