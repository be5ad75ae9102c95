#!/bin/sh
# make bench: builds the programs for release in build-bench/, makes six
# inputs with the fixture builder (bench/mkbench.cpp: the largest revision-5
# FASTECHO.CFG the loader takes, one of half its size, one of a single area,
# a hub's, and two revision-6 systems), and sets a whole run of
# `tolvane -5d` against two others on the largest input:
#   floor  the least any program can do for the job (bench/floor.c): one read
#          of the input, then the same safe replacement of SQUISH.CFG with as
#          many bytes as tolvane writes
#   cp     `cp FASTECHO.CFG SQUISH.CFG`, for reference
# It measures wall time, instructions, peak memory and page faults, first in
# a tmpfs folder (/dev/shm), where flushes to disk cost nothing and so hide
# no computation, then in a folder on disk; and the instructions each area
# adds. Then, on an input like a large hub's (every area an echo area linked
# to 5 to 20 of 214 real nodes), tolvane-nodes against tolvane -5d on the
# same input: the instructions each link written costs beyond tolvane's own
# run, and peak memory. Then the same for revision 6: tolvane6 on a system
# like a large hub's (4096 areas, 1024 nodes, 32 AKAs, 20 links an area)
# and on one of 400 areas made the same way, the instructions per area of
# each, tolvane-nodes on the large one against tolvane6, and the peak
# memory of tolvane and tolvane6 against their inputs' sizes. Prints the
# results as markdown tables.
#   BENCH_PAIRS     alternating timed pairs (default 41, at least 30)
#   BENCH_TMPFS     the tmpfs folder to work in (default /dev/shm)
#   BENCH_DISK      the folder on disk to work in (default build-bench)
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
pairs=${BENCH_PAIRS:-41}
if [ "$pairs" -lt 30 ]; then
  echo "BENCH_PAIRS is $pairs; at least 30 pairs are needed" >&2
  exit 2
fi

tools/ensure-packages.sh cmake:cmake g++:g++ gcc:gcc make:make valgrind:valgrind \
  time:/usr/bin/time

echo "== building for release (build-bench) =="
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

tolvane=$root/build-bench/tolvane
tolvane6=$root/build-bench/tolvane6
nodes=$root/build-bench/tolvane-nodes
floor=$root/build-bench/bench/floor
pairclock=$root/build-bench/bench/pairclock
peakrss=$root/build-bench/bench/peakrss
cp_bin=$(command -v cp)

# Whether bench/peakrss may trace here: it needs ptrace of its own child.
if "$peakrss" /dev/null true 2>/dev/null; then
  traced=yes
  mem_row="peak resident memory (page tables)"
else
  traced=no
  mem_row="peak resident memory (the kernel's count: no ptrace here)"
fi

tmpfs=$(mktemp -d "${BENCH_TMPFS:-/dev/shm}/tolvane-bench.XXXXXX")
disk=$(mktemp -d "${BENCH_DISK:-$root/build-bench}/tolvane-bench.XXXXXX")
trap 'rm -rf "$tmpfs" "$disk"' EXIT INT TERM
for place in "$tmpfs" "$disk"; do
  mkdir -p "$place/largest" "$place/half" "$place/one" "$place/hub" "$place/system6" \
    "$place/small6" "$place/run-tolvane" "$place/run-floor" "$place/run-cp" "$place/run-hub" \
    "$place/run-six"
  build-bench/bench/mkbench "$place/largest" "$place/one" "$place/half" "$place/hub" \
    "$place/system6" "$place/small6"
done
areas_largest=399
areas_half=200
areas_system6=4096
areas_small6=400
# The bounds, against the figures before the model of FASTECHO.CFG
# (bench/RESULTS.md): tolvane -5d on the largest input at most 1.3 times
# its 240566 instructions then; tolvane6 on the revision-6 system at most
# 1.25 times the instructions per area of the 400-area one; a link of
# tolvane-nodes beyond tolvane6 at most 1.25 times the 59 (first run) and
# 58 (second run) of the hub then; the peak memory of tolvane and tolvane6
# at most twice the input's size and 2 MiB.
bound_largest=312735
bound_per_area=1.25
bound_link_first=73.75
bound_link_second=72.5

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
met() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "yes" : "no") }'; }
signed() { awk -v v="$1" 'BEGIN { printf "%+d", v }'; }
per_area() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f", (a - b) / n }'; }
per_unit() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.1f", (a - b) / n }'; }
# Peak memory allowed for an input of $1 bytes, in KiB: twice its size and
# 2 MiB.
memory_bound() { awk -v s="$1" 'BEGIN { printf "%d", (2 * s + 2097152) / 1024 }'; }

# Instructions of a whole run, from the first one of the process to exit.
instructions() {
  dir=$1
  shift
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# Peak resident memory in KiB and page faults (minor ones: the pages a run
# touches first; nothing here waits for the disk to read), counted exactly
# by bench/peakrss from the command's page tables at each of its system
# calls and at its exit; then the peak as the kernel counts it
# (/usr/bin/time -f %M), which may fall short by some pages a CPU. The
# medians of five runs each, as "KIB FAULTS KERNEL_KIB". With PREPARE set,
# that command runs in the folder before each run, unmeasured. Where ptrace
# is not allowed, the kernel's counts stand for both.
memory() {
  dir=$1
  shift
  : >"$dir/memory"
  : >"$dir/memory.kernel"
  for _ in 1 2 3 4 5; do
    if [ -n "${PREPARE:-}" ]; then (cd "$dir" && eval "$PREPARE"); fi
    if [ "$traced" = yes ]; then
      (cd "$dir" && "$peakrss" "$dir/peak" "$@" >/dev/null)
      cat "$dir/peak" >>"$dir/memory"
    fi
    if [ -n "${PREPARE:-}" ]; then (cd "$dir" && eval "$PREPARE"); fi
    (cd "$dir" && /usr/bin/time -f '%M %R' "$@" 2>&1 >/dev/null) | tail -n 1 >>"$dir/memory.kernel"
  done
  [ "$traced" = yes ] || cp "$dir/memory.kernel" "$dir/memory"
  kib=$(cut -d' ' -f1 "$dir/memory" | sort -n | sed -n 3p)
  faults=$(cut -d' ' -f2 "$dir/memory" | sort -n | sed -n 3p)
  kernel=$(cut -d' ' -f1 "$dir/memory.kernel" | sort -n | sed -n 3p)
  echo "$kib $faults $kernel"
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
compiler=$(c++ --version | head -n 1)
cp_version=$("$cp_bin" --version | head -n 1)
size=$(wc -c <"$tmpfs/largest/FASTECHO.CFG")
size6=$(wc -c <"$tmpfs/system6/FASTECHO.CFG")
size_small6=$(wc -c <"$tmpfs/small6/FASTECHO.CFG")
report=$tmpfs/report
{
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, Linux $(uname -r); $compiler; $cp_version."
  echo "Largest input: $size bytes (214 nodes, $areas_largest areas, all 16 AKAs, 65535 bytes" \
    "of extension data, 65535 trailing bytes); half: 107 nodes, $areas_half areas, half the" \
    "extension data and trailing bytes; one-area: one node, one area. Hub: the largest's" \
    "header, AKAs, extension data and trailing bytes, $areas_largest echo areas (16 of them" \
    "passthrough), each linked to 5 to 20 of 214 real nodes (each with a password, a flavour" \
    "and a packer of four, or none)." \
    "Revision 6: a system of $areas_system6 areas, 1024 nodes and 32 AKAs ($size6 bytes), each" \
    "area linked to 20 nodes, with tags, paths and descriptions of many lengths, passwords," \
    "packers and flavours; and one of $areas_small6 areas and 100 nodes made the same way" \
    "($size_small6 bytes)."
} >"$report"

for place in "$tmpfs" "$disk"; do
  kind=$(stat -f -c %T "$place")
  largest=$place/largest/FASTECHO.CFG
  echo "== $place ($kind) =="

  # Every input must convert; a bench of a failing run would measure nothing.
  # The floor then writes as many bytes as tolvane does for the largest.
  for input in one half largest; do
    if ! (cd "$place/run-tolvane" && FE=$place/$input "$tolvane" -5d) ||
      [ ! -s "$place/run-tolvane/SQUISH.CFG" ]; then
      echo "tolvane -5d did not convert the $input input" >&2
      exit 1
    fi
  done
  bytes=$(wc -c <"$place/run-tolvane/SQUISH.CFG")
  (cd "$place/run-floor" && FE=$place/largest "$floor" "$bytes")

  echo "wall time: $pairs alternating pairs against the floor, then against cp"
  # shellcheck disable=SC2046
  set -- $(cd "$place" && FE=$place/largest "$pairclock" "$pairs" run-tolvane run-floor \
    -- "$tolvane" -5d -- "$floor" "$bytes")
  wall_tolvane=$1 wall_floor=$2 wall_floor_ratio=$3 wall_floor_low=$4 wall_floor_high=$5
  # shellcheck disable=SC2046
  set -- $(cd "$place" && FE=$place/largest "$pairclock" "$pairs" run-tolvane run-cp \
    -- "$tolvane" -5d -- "$cp_bin" "$largest" SQUISH.CFG)
  wall_cp=$2 wall_cp_ratio=$3 wall_cp_low=$4 wall_cp_high=$5

  echo "instructions (callgrind)"
  ir_tolvane=$(FE=$place/largest instructions "$place/run-tolvane" "$tolvane" -5d)
  ir_half=$(FE=$place/half instructions "$place/run-tolvane" "$tolvane" -5d)
  ir_one=$(FE=$place/one instructions "$place/run-tolvane" "$tolvane" -5d)
  ir_floor=$(FE=$place/largest instructions "$place/run-floor" "$floor" "$bytes")
  ir_cp=$(instructions "$place/run-cp" "$cp_bin" "$largest" SQUISH.CFG)

  echo "peak memory and page faults"
  # shellcheck disable=SC2046
  set -- $(FE=$place/largest memory "$place/run-tolvane" "$tolvane" -5d)
  rss_tolvane=$1 pf_tolvane=$2 krss_tolvane=$3
  # shellcheck disable=SC2046
  set -- $(FE=$place/largest memory "$place/run-floor" "$floor" "$bytes")
  rss_floor=$1 pf_floor=$2 krss_floor=$3
  # shellcheck disable=SC2046
  set -- $(memory "$place/run-cp" "$cp_bin" "$largest" SQUISH.CFG)
  rss_cp=$1 pf_cp=$2 krss_cp=$3

  area_to_half=$(per_area "$ir_half" "$ir_one" $((areas_half - 1)))
  area_to_largest=$(per_area "$ir_tolvane" "$ir_half" $((areas_largest - areas_half)))
  rss_extra=$((rss_tolvane - rss_floor))
  ir_ratio=$(ratio "$ir_tolvane" "$ir_floor")
  # Flat: the second figure no more than a tenth above the first.
  flat=$(awk -v a="$area_to_half" -v b="$area_to_largest" \
    'BEGIN { print (b <= a * 1.1 && b <= 600 && a <= 600 ? "yes" : "no") }')

  # The targets hold for tmpfs; on disk the same figures are for reference.
  if [ "$place" = "$tmpfs" ]; then
    where="a tmpfs folder ($(dirname "$place"))"
    t_wall="≤ 1.1x" m_wall=$(met "$wall_floor_ratio" 1.1)
    t_ir="≤ $bound_largest" m_ir=$(met "$ir_tolvane" "$bound_largest")
    t_rss="≤ $(memory_bound "$size") KiB" m_rss=$(met "$rss_tolvane" "$(memory_bound "$size")")
    t_area="flat, ≤ 600" m_area=$flat
  else
    where="a folder on disk ($(dirname "$place"), $kind)"
    t_wall="" m_wall="" t_ir="" m_ir="" t_rss="" m_rss="" t_area="" m_area=""
  fi
  {
    echo
    echo "In $where:"
    echo
    echo "| largest input | tolvane -5d | floor | tolvane / floor | target | met | cp | tolvane / cp |"
    echo "| --- | ---: | ---: | ---: | --- | --- | ---: | ---: |"
    echo "| wall time, median of $pairs pairs | ${wall_tolvane} µs | ${wall_floor} µs |" \
      "${wall_floor_ratio}x (${wall_floor_low} to ${wall_floor_high}) | $t_wall | $m_wall |" \
      "${wall_cp} µs | ${wall_cp_ratio}x (${wall_cp_low} to ${wall_cp_high}) |"
    echo "| instructions (callgrind) | $ir_tolvane | $ir_floor | ${ir_ratio}x | $t_ir | $m_ir |" \
      "$ir_cp | $(ratio "$ir_tolvane" "$ir_cp")x |"
    echo "| $mem_row | $rss_tolvane KiB | $rss_floor KiB | $(signed "$rss_extra") KiB | $t_rss |" \
      "$m_rss | $rss_cp KiB | $(signed $((rss_tolvane - rss_cp))) KiB |"
    if [ "$traced" = yes ]; then
      echo "| peak resident memory (the kernel's count, %M) | $krss_tolvane KiB | $krss_floor KiB |" \
        "$(signed $((krss_tolvane - krss_floor))) KiB | | | $krss_cp KiB |" \
        "$(signed $((krss_tolvane - krss_cp))) KiB |"
    fi
    echo "| page faults | $pf_tolvane | $pf_floor | $(signed $((pf_tolvane - pf_floor))) | | |" \
      "$pf_cp | $(signed $((pf_tolvane - pf_cp))) |"
    echo
    echo "| tolvane -5d | one-area | half | largest | each area, one-area to half |" \
      "each area, half to largest | target | met |"
    echo "| --- | ---: | ---: | ---: | ---: | ---: | --- | --- |"
    echo "| instructions (callgrind) | $ir_one | $ir_half | $ir_tolvane | $area_to_half |" \
      "$area_to_largest | $t_area | $m_area |"
  } >>"$report"

  # tolvane-nodes on the hub: tolvane -5d writes SQUISH.CFG, then each
  # measured run of tolvane-nodes starts as a migration's first does, from
  # that SQUISH.CFG alone (it appends the Include and writes NODES.CFG and
  # ROUTE.CFG new); the second run finds all three as the first left them.
  hub=$place/run-hub
  if ! (cd "$hub" && rm -f NODES.CFG ROUTE.CFG && FE=$place/hub "$tolvane" -5d) ||
    ! cp "$hub/SQUISH.CFG" "$hub/SQUISH.tolvane" ||
    ! (cd "$hub" && FE=$place/hub "$nodes" >/dev/null 2>"$hub/warnings") ||
    [ ! -s "$hub/NODES.CFG" ] || [ ! -s "$hub/ROUTE.CFG" ]; then
    echo "tolvane-nodes did not write the hub's NODES.CFG and ROUTE.CFG" >&2
    exit 1
  fi
  # The links written: the addresses after the flags of NODES.CFG's
  # EchoArea lines (a -p address is a flag).
  links=$(tr -d '\r' <"$hub/NODES.CFG" | awk '$1 == "EchoArea" {
      for (i = 4; i <= NF; ++i) if ($i ~ /^[0-9]+:[0-9]+\/[0-9]+\.[0-9]+$/) ++n
    } END { print n + 0 }')
  hub_warnings=$(wc -l <"$hub/warnings")
  first_run='cp SQUISH.tolvane SQUISH.CFG && rm -f NODES.CFG ROUTE.CFG'
  echo "tolvane-nodes on the hub ($links links)"
  ir_hub_tolvane=$(FE=$place/hub instructions "$hub" "$tolvane" -5d)
  (cd "$hub" && eval "$first_run")
  ir_hub_nodes=$(FE=$place/hub instructions "$hub" "$nodes")
  ir_hub_again=$(FE=$place/hub instructions "$hub" "$nodes")
  # shellcheck disable=SC2046
  set -- $(FE=$place/hub memory "$hub" "$tolvane" -5d)
  rss_hub_tolvane=$1 pf_hub_tolvane=$2 krss_hub_tolvane=$3
  # shellcheck disable=SC2046
  set -- $(PREPARE=$first_run FE=$place/hub memory "$hub" "$nodes")
  rss_hub_nodes=$1 pf_hub_nodes=$2 krss_hub_nodes=$3
  # shellcheck disable=SC2046
  set -- $(FE=$place/hub memory "$hub" "$nodes")
  rss_hub_again=$1 pf_hub_again=$2 krss_hub_again=$3
  per_link=$(per_area "$ir_hub_nodes" "$ir_hub_tolvane" "$links")
  per_link_again=$(per_area "$ir_hub_again" "$ir_hub_tolvane" "$links")
  rss_hub_extra=$((rss_hub_nodes - rss_hub_tolvane))
  rss_hub_extra_again=$((rss_hub_again - rss_hub_tolvane))
  {
    echo
    echo "| hub input, $links links written | tolvane -5d | tolvane-nodes, first run |" \
      "each link beyond tolvane | tolvane-nodes, second run | each link beyond tolvane |"
    echo "| --- | ---: | ---: | ---: | ---: | ---: |"
    echo "| instructions (callgrind) | $ir_hub_tolvane | $ir_hub_nodes | $per_link |" \
      "$ir_hub_again | $per_link_again |"
    echo "| $mem_row | $rss_hub_tolvane KiB | $rss_hub_nodes KiB |" \
      "$(signed "$rss_hub_extra") KiB | $rss_hub_again KiB | $(signed "$rss_hub_extra_again") KiB |"
    if [ "$traced" = yes ]; then
      echo "| peak resident memory (the kernel's count, %M) | $krss_hub_tolvane KiB |" \
        "$krss_hub_nodes KiB | $(signed $((krss_hub_nodes - krss_hub_tolvane))) KiB |" \
        "$krss_hub_again KiB | $(signed $((krss_hub_again - krss_hub_tolvane))) KiB |"
    fi
    echo "| page faults | $pf_hub_tolvane | $pf_hub_nodes | $(signed $((pf_hub_nodes - pf_hub_tolvane))) |" \
      "$pf_hub_again | $(signed $((pf_hub_again - pf_hub_tolvane))) |"
    echo
    echo "tolvane-nodes wrote $(wc -c <"$hub/NODES.CFG") bytes of NODES.CFG and" \
      "$(wc -c <"$hub/ROUTE.CFG") bytes of ROUTE.CFG, with $hub_warnings warnings."
  } >>"$report"

  # Revision 6: tolvane6 on the system and on the small one made the same
  # way, then tolvane-nodes on the system, its first and second runs as on
  # the hub.
  six=$place/run-six
  for input in small6 system6; do
    if ! (cd "$six" && rm -f NODES.CFG ROUTE.CFG && FE=$place/$input "$tolvane6" -5d) ||
      [ ! -s "$six/SQUISH.CFG" ]; then
      echo "tolvane6 -5d did not convert the $input input" >&2
      exit 1
    fi
  done
  cp "$six/SQUISH.CFG" "$six/SQUISH.tolvane6"
  if ! (cd "$six" && FE=$place/system6 "$nodes" >/dev/null 2>"$six/warnings") ||
    [ ! -s "$six/NODES.CFG" ] || [ ! -s "$six/ROUTE.CFG" ]; then
    echo "tolvane-nodes did not write the revision-6 system's NODES.CFG and ROUTE.CFG" >&2
    exit 1
  fi
  links6=$(tr -d '\r' <"$six/NODES.CFG" | awk '$1 == "EchoArea" {
      for (i = 4; i <= NF; ++i) if ($i ~ /^[0-9]+:[0-9]+\/[0-9]+\.[0-9]+$/) ++n
    } END { print n + 0 }')
  warnings6=$(wc -l <"$six/warnings")
  first_run6='cp SQUISH.tolvane6 SQUISH.CFG && rm -f NODES.CFG ROUTE.CFG'
  echo "tolvane6 on the revision-6 inputs, tolvane-nodes on the system ($links6 links)"
  ir6=$(FE=$place/system6 instructions "$six" "$tolvane6" -5d)
  ir_small6=$(FE=$place/small6 instructions "$six" "$tolvane6" -5d)
  (cd "$six" && eval "$first_run6")
  ir_nodes6=$(FE=$place/system6 instructions "$six" "$nodes")
  ir_nodes6_again=$(FE=$place/system6 instructions "$six" "$nodes")
  # shellcheck disable=SC2046
  set -- $(FE=$place/system6 memory "$six" "$tolvane6" -5d)
  rss6=$1 pf6=$2 krss6=$3
  # shellcheck disable=SC2046
  set -- $(FE=$place/small6 memory "$six" "$tolvane6" -5d)
  rss_small6=$1 pf_small6=$2 krss_small6=$3
  # shellcheck disable=SC2046
  set -- $(PREPARE=$first_run6 FE=$place/system6 memory "$six" "$nodes")
  rss_nodes6=$1 pf_nodes6=$2 krss_nodes6=$3
  each6=$(per_unit "$ir6" 0 "$areas_system6")
  each_small6=$(per_unit "$ir_small6" 0 "$areas_small6")
  area_ratio6=$(ratio "$each6" "$each_small6")
  link6=$(per_unit "$ir_nodes6" "$ir6" "$links6")
  link6_again=$(per_unit "$ir_nodes6_again" "$ir6" "$links6")
  if [ "$place" = "$tmpfs" ]; then
    t_area6="≤ ${bound_per_area}x" m_area6=$(met "$area_ratio6" "$bound_per_area")
    t_link6="≤ $bound_link_first" m_link6=$(met "$link6" "$bound_link_first")
    t_link6_again="≤ $bound_link_second" m_link6_again=$(met "$link6_again" "$bound_link_second")
    t_rss6="≤ $(memory_bound "$size6") KiB" m_rss6=$(met "$rss6" "$(memory_bound "$size6")")
  else
    t_area6="" m_area6="" t_link6="" m_link6="" t_link6_again="" m_link6_again="" t_rss6="" m_rss6=""
  fi
  {
    echo
    echo "| tolvane6 -5d | $areas_small6 areas | $areas_system6 areas |" \
      "each area, $areas_system6 against $areas_small6 | target | met |"
    echo "| --- | ---: | ---: | ---: | --- | --- |"
    echo "| instructions (callgrind) | $ir_small6 | $ir6 | ${area_ratio6}x | $t_area6 | $m_area6 |"
    echo "| instructions an area (the whole run's over its areas) | $each_small6 | $each6 | | | |"
    echo "| $mem_row | $rss_small6 KiB | $rss6 KiB | | $t_rss6 | $m_rss6 |"
    echo "| page faults | $pf_small6 | $pf6 | | | |"
    echo
    echo "| revision-6 system, $links6 links written | tolvane6 -5d | tolvane-nodes |" \
      "each link beyond tolvane6 | target | met |"
    echo "| --- | ---: | ---: | ---: | --- | --- |"
    echo "| instructions (callgrind), first run | $ir6 | $ir_nodes6 | $link6 | $t_link6 |" \
      "$m_link6 |"
    echo "| instructions (callgrind), second run | $ir6 | $ir_nodes6_again | $link6_again |" \
      "$t_link6_again | $m_link6_again |"
    echo "| $mem_row, first run | $rss6 KiB | $rss_nodes6 KiB |" \
      "$(signed $((rss_nodes6 - rss6))) KiB | | |"
    echo "| page faults, first run | $pf6 | $pf_nodes6 | $(signed $((pf_nodes6 - pf6))) | | |"
    echo
    echo "tolvane-nodes wrote $(wc -c <"$six/NODES.CFG") bytes of NODES.CFG and" \
      "$(wc -c <"$six/ROUTE.CFG") bytes of ROUTE.CFG, with $warnings6 warnings; tolvane6" \
      "$(wc -c <"$six/SQUISH.tolvane6") bytes of SQUISH.CFG."
  } >>"$report"
done

{
  echo
  echo "Wall times are medians of whole processes, fork to exit, in $pairs alternating pairs;" \
    "each ratio is the median of the per-pair ratios, with its quartiles in brackets."
} >>"$report"

echo
cat "$report"
