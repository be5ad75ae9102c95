#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fastecho/config_image.h"
#include "fastecho/nodes.h"
#include "platform/platform.h"
#include "squish/existing_squish.h"
#include "squish/ordering.h"
#include "squish/text_pieces.h"

namespace tolvane {

// The path as DOS Squish holds it after reading an area line
// (squishcfg/squish_text.h).
using squishcfg::heldPath;

// Everything tolvane-nodes decides about one loaded image before it writes:
// what goes into ROUTE.CFG and NODES.CFG, the warnings, and the counts of
// the summary. Texts quoted in warnings are escaped; no warning, comment or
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
  };
  explicit NodesPlan(const Input& input);

  LineEnd lineEnd() const { return lineEnd_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The summary's counts.
  struct Counts {
    std::size_t nodes = 0;
    std::size_t links = 0;      // written on EchoArea lines
    std::size_t linkAreas = 0;  // areas with a links line
    std::size_t passwords = 0;
    std::size_t sendLines = 0;
    std::size_t packLines = 0;
    std::size_t recordsLeftOut = 0;
    std::size_t passwordsLeftOut = 0;
    std::size_t passiveLinks = 0;
    std::size_t linksLeftBehind = 0;  // in comments: areas tolvane does not write as EchoArea
    std::size_t areasLeftOut = 0;     // with links, but no line
    std::size_t emptyPassthrough = 0;
  };
  const Counts& counts() const { return counts_; }
  // The packer names compress.cfg must define, and the folders to create.
  const std::vector<std::string>& archivers() const { return archivers_; }
  const std::vector<std::string>& folders() const { return folders_; }

  // The two texts, the same bytes each time they are handed over.
  bool writeRoute(platform::TextSink& sink) const;
  bool writeNodes(platform::TextSink& sink) const;

 private:
  enum class AreaLine : std::uint8_t { None, Links, Passthrough, Comment };
  // What a passthrough area's line or a comment needs besides the area:
  // few areas have one, so each area's plan stays small.
  struct AreaExtra {
    // Passthrough without a path of its own: the path made for it (the line
    // gives it as Squish holds it); else empty, the area's own path.
    std::string madePath;
    // Passthrough: the -p address's text, or none.
    std::array<char, kAddressTextSize> pAddress{};
    std::uint8_t pAddressSize = 0;
    std::string_view pAddressText() const { return {pAddress.data(), pAddressSize}; }
    std::string why;  // Comment: why the links stay behind
  };
  static constexpr std::uint32_t kNoExtra = 0xFFFFFFFF;
  struct AreaPlan {
    const std::uint16_t* links = nullptr;  // its active links, as NodeList gives them
    std::uint16_t linkCount = 0;
    std::uint16_t area = 0;
    AreaLine line = AreaLine::None;
    // The tag's length, and the path's as the line gives it (Links: the
    // path field's text as Squish holds it).
    std::uint8_t tagSize = 0;
    std::uint8_t pathSize = 0;
    std::uint32_t extra = kNoExtra;  // its entry of extras_, if any

    std::span<const std::uint16_t> activeLinks() const { return {links, linkCount}; }
  };
  struct NodePlan {
    bool password = false;  // a Password line
    int pack = -1;          // the entry of its Pack line, or none
    bool noArc = false;
    Flavour flavour = Flavour::Normal;
    // Its kind of Send line: the flavour times two, plus one for NoArc.
    std::size_t sendKind() const { return static_cast<std::size_t>(flavour) * 2 + (noArc ? 1 : 0); }
  };

  void planNodes();
  void planAttach();
  void planAreas();
  void warn(std::string text) { warnings_.push_back(std::move(text)); }
  std::string nodeName(const Node& node) const;
  void header(Pieces& out, std::string_view file) const;
  // Writes `nodes` in lines that begin with a head of `headBytes` bytes to
  // `out`, or with no `out` only breaks them; returns how many lines they
  // take. `writeHead(to)` writes the head at `to`, touching at most
  // `headRoom` bytes there, and returns its end.
  template <typename WriteHead>
  std::size_t linksLines(Pieces* out, const WriteHead& writeHead, std::size_t headBytes,
                         std::size_t headRoom, std::span<const std::uint16_t> nodes,
                         std::size_t perLine, std::size_t maxBytes) const;
  // The same with a head of pieces.
  std::size_t linksLine(Pieces* out, std::initializer_list<std::string_view> head,
                        std::span<const std::uint16_t> nodes, std::size_t perLine,
                        std::size_t maxBytes) const;
  // ROUTE.CFG's groups of nodes: of one flavour and packing, in the order
  // of their first node.
  void planSend();
  // ROUTE.CFG's Send lines, written to `out`, or with no `out` only
  // counted; returns how many.
  std::size_t sendLines(Pieces* out) const;
  std::string_view linePath(const AreaPlan& plan) const;

  Input in_;
  LineEnd lineEnd_ = LineEnd::CrLf;
  bool checkZones_ = false;
  bool secure_ = true;
  bool attach_ = false;
  std::vector<std::string> zoneOutbounds_;  // whole Outbound lines
  std::vector<NodePlan> nodePlans_;
  // The kinds of Send line: a flavour, and whether the nodes are sent bare
  // packets.
  static constexpr std::size_t kSendKinds = 8;
  struct SendGroup {
    std::uint8_t kind = 0;  // the flavour times two, plus one for NoArc
    std::uint16_t start = 0;
    std::uint16_t count = 0;
  };
  std::vector<SendGroup> sendGroups_;
  std::vector<std::uint16_t> sendOrder_;  // the nodes, group by group
  std::vector<AreaPlan> areaPlans_;
  std::vector<AreaExtra> extras_;
  std::vector<std::string> comments_;
  std::vector<std::string> warnings_;
  std::vector<std::string> archivers_;
  std::vector<std::string> folders_;
  std::vector<bool> packerUsable_;
  // Each node's address with a blank before it, as its links are written,
  // in a slot whose last byte holds the text's length: a slot is copied
  // whole, the cursor then kept past its text.
  static constexpr std::size_t kAddressSlot = 32;
  struct AddressSlot {
    std::array<char, kAddressSlot - 1> text;
    std::uint8_t size;
  };
  static_assert(sizeof(AddressSlot) == kAddressSlot && kAddressTextSize + 1 < kAddressSlot);
  std::vector<AddressSlot> addressSlots_;
  std::size_t longestAddress_ = 0;  // the longest text of addressSlots_
  Counts counts_;
};

// One of the two texts as a file's whole text.
class PlannedText final : public platform::FileText {
 public:
  enum class Which : std::uint8_t { Route, Nodes };
  PlannedText(const NodesPlan& plan, Which which) : plan_(plan), which_(which) {}
  bool writeTo(platform::TextSink& sink) override {
    return which_ == Which::Route ? plan_.writeRoute(sink) : plan_.writeNodes(sink);
  }

 private:
  const NodesPlan& plan_;
  Which which_;
};

// The fixed first lines of the two files; a ROUTE.CFG that does not begin
// with its own was made by hand.
inline constexpr std::string_view kRouteFirstLine = "; ROUTE.CFG written by tolvane-nodes";
inline constexpr std::string_view kNodesFirstLine = "; NODES.CFG written by tolvane-nodes";
bool writtenByNodes(std::string_view routeBytes);

}  // namespace tolvane
