#pragma once

#include "base/stop.h"

// The numbered checks: the DOS program's assertions on FASTECHO.CFG and on
// the memory it needs, each with the line and expression text its runtime
// prints, character for character. Loading passes them in ascending order;
// check 93 comes last, when the conversion sorts the areas.
namespace tolvane::checks {

inline constexpr Assertion kHeaderRead{50, "1 == fread(&config,sizeof config,1,fp)"};
inline constexpr Assertion kRevision{51, "5  == config.revision"};
inline constexpr Assertion kOffsetSet{52, "0 != config.offset"};
inline constexpr Assertion kJunkGranted{53, "0L  != (junk = malloc(config.offset))"};
inline constexpr Assertion kJunkRead{54,
                                     "config.offset == fread(junk,sizeof(char),config.offset,fp)"};
inline constexpr Assertion kAkasFound{62, "0L  != akas"};
inline constexpr Assertion kNodesGranted{63,
                                         "0L  != (nodes = calloc(config.NodeCnt,sizeof(Node)))"};
inline constexpr Assertion kNodesRead{
    64, "config.NodeCnt == fread(nodes,sizeof(Node),config.NodeCnt,fp)"};
inline constexpr Assertion kAreasGranted{65,
                                         "0L  != (areas = calloc(config.AreaCnt,sizeof(Area)))"};
inline constexpr Assertion kAreasRead{
    66, "config.AreaCnt == fread(areas,sizeof(Area),config.AreaCnt,fp)"};
inline constexpr Assertion kTailGranted{69, "0L  != (tail = malloc(left))"};
inline constexpr Assertion kTailRead{70, "left == fread(tail,sizeof(char),left,fp)"};
inline constexpr Assertion kListGranted{93,
                                        "0L  != (alist = calloc(config.AreaCnt,sizeof(Area*)))"};

}  // namespace tolvane::checks
