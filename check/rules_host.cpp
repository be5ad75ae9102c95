// The rules on what the Unix port of Squish needs of the host it runs on:
// the folders it does not make itself, and archivers it can start. Squish
// runs in the checked file's folder, so a relative path is looked up there.
// DOS paths have their own finding (unix-dos-paths) and are not looked up.

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "check/rule_kit.h"
#include "squishcfg/squish_text.h"

namespace tolvane::check {
namespace {

// A path that the Unix port reads as it is: from the root, or relative,
// without a drive or a backslash.
bool isUnixPath(std::string_view path) {
  return !path.empty() && !squishcfg::hasDrive(path) && path.find('\\') == npos;
}

// What a folder is needed for, and so what Squish does without it.
enum class Need { MsgArea, Base, Outbound, Inbound };

struct FolderNeed {
  Need need;
  At at;
  std::size_t order;
  std::string_view folder;
  std::string_view what;  // the area's tag or the outbound's directory
};

bool isBase(const AreaReading& area) {
  return std::any_of(area.flags.begin(), area.flags.end(),
                     [](std::string_view flag) { return flag.starts_with("-$"); });
}

// Every folder that a statement needs and Squish does not make, each once:
// at the first statement whose lack of it is an error, or else at the
// first inbound that it is.
std::vector<FolderNeed> folderNeeds(const Reading& reading) {
  std::vector<FolderNeed> all;
  for (const AreaReading& area : reading.areas) {
    // A *.MSG area's own folder Squish makes; a Squish base's path names
    // its files.
    const std::string_view path =
        area.path ? squishcfg::heldPath(withoutCr(*area.path), Port::Unix) : std::string_view();
    if (const std::optional<std::string_view> above =
            isUnixPath(path) ? squishcfg::folderAbove(path, Port::Unix) : std::nullopt) {
      all.push_back(
          {isBase(area) ? Need::Base : Need::MsgArea, area.at, area.order, *above, *area.tag});
    }
  }
  for (const OutboundReading& o : reading.outbounds) {
    // The Unix port makes the outbound's last folder, with its zone
    // extension or .sq; only the lines Squish uses count.
    const std::string_view dir = o.dir ? withoutCr(*o.dir) : std::string_view();
    if (const std::optional<std::string_view> above =
            o.used() && isUnixPath(dir) ? squishcfg::folderAbove(dir, Port::Unix) : std::nullopt) {
      all.push_back({Need::Outbound, o.at, o.order, *above, dir});
    }
  }
  for (const PathSeen& in : reading.inbounds) {
    const std::string_view path = withoutCr(in.path);
    if (const std::optional<std::string_view> dir =
            isUnixPath(path) ? squishcfg::namedFolder(path, Port::Unix) : std::nullopt) {
      all.push_back({Need::Inbound, in.at, in.order, *dir, *dir});
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const FolderNeed& a, const FolderNeed& b) {
    return std::pair(a.need == Need::Inbound, a.order) <
           std::pair(b.need == Need::Inbound, b.order);
  });
  std::vector<FolderNeed> out;
  std::set<std::string_view> seen;
  for (const FolderNeed& n : all) {
    if (seen.insert(n.folder).second) {
      out.push_back(n);
    }
  }
  return out;
}

// The folder as the findings name it: a relative one from where the checked
// file was named, as its name is.
std::string shownFolder(const RuleContext& ctx, std::string_view folder) {
  const std::string& file = ctx.options.fileName;
  const std::size_t slash = file.rfind('/');
  if (folder.starts_with('/') || slash == std::string::npos) {
    return std::string(folder);
  }
  return file.substr(0, slash + 1) + std::string(folder);
}

// Says so of each folder that `need` asks for and the host lacks: the
// folder, what needs it, and the mkdir line.
void sayMissingFolders(const RuleContext& ctx, const Say& say, Need need) {
  const FileLookup* host = ctx.options.files;
  if (ctx.reading.port != Port::Unix || host == nullptr) {
    return;
  }
  for (const FolderNeed& n : folderNeeds(ctx.reading)) {
    if (n.need != need) {
      continue;
    }
    const Entry entry = host->entryAt(n.folder);
    if (entry != Entry::Folder && entry != Entry::Unknown) {
      const std::string shown = shownFolder(ctx, n.folder);
      std::vector<std::string> pieces = {quoted(shown)};
      if (need != Need::Inbound) {
        pieces.push_back(quoted(n.what));
      }
      pieces.push_back("mkdir -p " + shellQuoted(shown));
      say(n.at, std::move(pieces));
    }
  }
}

// What the Unix port does without the program of an Add or Extract line.
std::string withoutProgram(const ArchiverProgram& p) {
  return p.verb == "Add" ? "leaves bare .out packets in the outbound"
                         : "leaves the bundles in the inbound unpacked";
}

// Each Add and Extract program of the Compress files, with what the host
// has at its name: those with a "/", looked up from the root or Squish's
// folder; Unknown for those without.
template <typename Each>
void forEachProgram(const RuleContext& ctx, Each&& each) {
  const FileLookup* host = ctx.options.files;
  if (ctx.reading.port != Port::Unix || host == nullptr) {
    return;
  }
  for (const CompressReading& c : ctx.reading.compresses) {
    for (const ArchiverProgram& p : c.programs) {
      each(p, p.program.find('/') == npos ? Entry::Unknown : host->entryAt(p.program));
    }
  }
}

std::vector<std::string> programPieces(const ArchiverProgram& p) {
  return {quoted(p.archiver), std::string(p.verb), quoted(p.program)};
}

}  // namespace

std::vector<Rule> hostRules() {
  const std::string base = "Address 2:201/329.0\nBadArea BAD /ftn/bad -f\n";
  const RuleExample::Entries ftn = {{"/ftn", Entry::Folder}};
  const std::string archivers = "Compress compress.cfg\n";
  const RuleExample::Entries programs = {{"/usr/bin/zip", Entry::Program},
                                         {"/usr/bin/unzip", Entry::Program},
                                         {"/usr/bin/zipinfo.txt", Entry::File}};
  auto compress = [](std::string finding, std::string quiet) {
    return RuleExample::Files{{"compress.cfg", std::move(finding)},
                              {"quiet.cfg", std::move(quiet)}};
  };
  return {
      {"unix-msg-area-folder",
       Severity::Error,
       "there is no folder {}: Squish makes the folder of the *.MSG area {}, but not the folders "
       "above it, so it says \"Can't create area\" and sets aside the packets that carry its "
       "mail, renamed .bad as for a wrong password; create it: {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayMissingFolders(ctx, say, Need::MsgArea); },
       {Port::Unix,
        base + "EchoArea AGN_GEN /ftn/msg/agngen -f\nEchoArea AGN_TWO /ftn/msg/agntwo -f\n",
        "3: there is no folder \"/ftn/msg\": Squish makes the folder of the *.MSG area "
        "\"AGN_GEN\", but not the folders above it, so it says \"Can't create area\" and sets "
        "aside the packets that carry its mail, renamed .bad as for a wrong password; create it: "
        "mkdir -p '/ftn/msg'",
        base + "EchoArea AGN_GEN /ftn/agngen/ -f\nEchoArea REL agngen -f\nEchoArea DOS "
               "C:\\MSG\\AGNGEN -f\nEchoArea ROOT /agngen -f\n",
        {},
        {},
        ftn}},

      {"unix-base-folder",
       Severity::Error,
       "there is no folder {}: the path of the Squish base {} names its files there, and Squish "
       "makes no folder for a base, so it cannot open the area and sets aside the packets that "
       "carry its mail, renamed .bad as for a wrong password; create it: {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayMissingFolders(ctx, say, Need::Base); },
       {Port::Unix,
        base + "EchoArea PT0010 /ftn/passthru/pt0010 -0 -$ 2:201/0\n",
        "3: there is no folder \"/ftn/passthru\": the path of the Squish base \"PT0010\" names "
        "its files there, and Squish makes no folder for a base, so it cannot open the area and "
        "sets aside the packets that carry its mail, renamed .bad as for a wrong password; "
        "create it: mkdir -p '/ftn/passthru'",
        base + "EchoArea FIDOTEST /ftn/fidotest -$\nEchoArea REL msg/fidotest -$\n",
        {{"msg/readme", "the bases' folder\n"}},
        {},
        ftn}},

      {"unix-outbound-folder",
       Severity::Error,
       "there is no folder {}: the Unix port makes the last folder of the outbound {} and its "
       ".sq folder, but not the folders above them, so it cannot write that outbound's mail; "
       "create it: {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayMissingFolders(ctx, say, Need::Outbound); },
       {Port::Unix,
        base + "OutBound /ftn/out\nOutbound /nowhere/fsx 21\nOutbound /spool/ftn/fsxnet 21\n",
        "5: there is no folder \"/spool/ftn\": the Unix port makes the last folder of the "
        "outbound \"/spool/ftn/fsxnet\" and its .sq folder, but not the folders above them, so it "
        "cannot write that outbound's mail; create it: mkdir -p '/spool/ftn'",
        base + "OutBound /ftn/out\nOutbound /nowhere/fsxnet 21\nOutbound /ftn/fsxnet 21\n"
               "Outbound /nowhere/big 4096\n",
        {},
        {},
        ftn}},

      {"unix-inbound-folder",
       Severity::Warning,
       "there is no inbound folder {}: Squish makes none, so it tosses nothing from it; create "
       "it: {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayMissingFolders(ctx, say, Need::Inbound); },
       {Port::Unix,
        base + "NetFile /ftn/in\nNetFile NoArc /ftn/noarc\n",
        "4: there is no inbound folder \"/ftn/noarc\": Squish makes none, so it tosses nothing "
        "from it; create it: mkdir -p '/ftn/noarc'",
        base + "NetFile /ftn/in/\nNetFile NoArc C:\\FD\\NOARC\n",
        {},
        {},
        {{"/ftn/in", Entry::Folder}}}},

      // The Unix port looks a name without "/" up relative to the folder
      // Squish runs in before it searches anything.
      {"unix-archiver-no-path",
       Severity::Warning,
       "Archiver {}: the {} program {} has no \"/\", so the Unix port looks for it only in the "
       "folder Squish runs in, not on the PATH, says \"Archiver error: Program not found "
       "(errno=2)\" and {}; name it by its full path (command -v {} prints it)",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         forEachProgram(ctx, [&](const ArchiverProgram& p, Entry) {
           if (p.program.find('/') == npos) {
             std::vector<std::string> pieces = programPieces(p);
             pieces.push_back(withoutProgram(p));
             pieces.push_back(shellWord(p.program));
             say(p.at, std::move(pieces));
           }
         });
       },
       {Port::Unix,
        archivers,
        "compress.cfg:3: Archiver \"ZIP\": the Add program \"zip\" has no \"/\", so the Unix "
        "port looks for it only in the folder Squish runs in, not on the PATH, says \"Archiver "
        "error: Program not found (errno=2)\" and leaves bare .out packets in the outbound; name "
        "it by its full path (command -v zip prints it)",
        "Compress quiet.cfg\n",
        compress("Archiver ZIP\nDOS Add pkzip -a %a %f\nAdd zip -j %a %f\n"
                 "Extract /usr/bin/unzip -n %a %f\nEnd Archiver\nAdd stray %a\n",
                 "Archiver ZIP\nDOS Add pkzip -a %a %f\nOS2 Add zip %a\nNT Add zip %a\n"
                 "UNIX Add /usr/bin/zip -j %a %f\nView unzip -v %a\nEnd Archiver\n"),
        {},
        programs}},

      {"unix-archiver-missing",
       Severity::Warning,
       "Archiver {}: the {} program {} does not exist{}, so the Unix port says \"Archiver error: "
       "Program not found (errno=2)\" and {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         forEachProgram(ctx, [&](const ArchiverProgram& p, Entry entry) {
           if (entry == Entry::None) {
             std::vector<std::string> pieces = programPieces(p);
             pieces.push_back(p.program.starts_with('/') ? "" : " in the folder Squish runs in");
             pieces.push_back(withoutProgram(p));
             say(p.at, std::move(pieces));
           }
         });
       },
       {Port::Unix,
        archivers,
        "compress.cfg:2: Archiver \"ZIP\": the Extract program \"bin/unzip\" does not exist in "
        "the folder Squish runs in, so the Unix port says \"Archiver error: Program not found "
        "(errno=2)\" and leaves the bundles in the inbound unpacked",
        "Compress quiet.cfg\n",
        compress("Archiver ZIP\nUNIX Extract bin/unzip -n %a %f\nEnd Archiver\n",
                 "Archiver ZIP\nAdd bin/zip -j %a %f\nExtract /usr/bin/unzip -n %a %f\nEnd "
                 "Archiver\n"),
        {},
        {{"bin/zip", Entry::Program}, {"/usr/bin/unzip", Entry::Program}}}},

      {"unix-archiver-not-runnable",
       Severity::Warning,
       "Archiver {}: the {} program {} is no plain file with an execute bit, so the Unix port "
       "cannot run it and {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         forEachProgram(ctx, [&](const ArchiverProgram& p, Entry entry) {
           if (entry == Entry::Folder || entry == Entry::File || entry == Entry::Other) {
             std::vector<std::string> pieces = programPieces(p);
             pieces.push_back(withoutProgram(p));
             say(p.at, std::move(pieces));
           }
         });
       },
       {Port::Unix,
        archivers,
        "compress.cfg:2: Archiver \"ZIP\": the Add program \"/usr/bin/zipinfo.txt\" is no plain "
        "file with an execute bit, so the Unix port cannot run it and leaves bare .out packets "
        "in the outbound",
        "Compress quiet.cfg\n",
        compress("Archiver ZIP\nAdd /usr/bin/zipinfo.txt -j %a %f\nEnd Archiver\n",
                 "Archiver ZIP\nAdd /usr/bin/zip -j %a %f\nExtract /usr/bin/unzip %a\n"
                 "Extract /nowhere/unzip %a\nEnd Archiver\n"),
        {},
        programs}},
  };
}

}  // namespace tolvane::check
