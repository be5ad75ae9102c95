#!/bin/sh
# make bench: builds tolvane for release in build-bench/, makes three inputs
# with the fixture builder (the largest FASTECHO.CFG the loader takes, one of
# half its size, one of a single area), and sets a whole run of `tolvane -5d`
# against two others on the largest input:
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
# run, and peak memory. Prints the results as markdown tables.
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
  mkdir -p "$place/largest" "$place/half" "$place/one" "$place/hub" \
    "$place/run-tolvane" "$place/run-floor" "$place/run-cp" "$place/run-hub"
  build-bench/bench/mkbench "$place/largest" "$place/one" "$place/half" "$place/hub"
done
areas_largest=399
areas_half=200

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
met() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "yes" : "no") }'; }
signed() { awk -v v="$1" 'BEGIN { printf "%+d", v }'; }
per_area() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f", (a - b) / n }'; }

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
report=$tmpfs/report
{
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, Linux $(uname -r); $compiler; $cp_version."
  echo "Largest input: $size bytes (214 nodes, $areas_largest areas, all 16 AKAs, 65535 bytes" \
    "of extension data, 65535 trailing bytes); half: 107 nodes, $areas_half areas, half the" \
    "extension data and trailing bytes; one-area: one node, one area. Hub: the largest's" \
    "header, AKAs, extension data and trailing bytes, $areas_largest echo areas (16 of them" \
    "passthrough), each linked to 5 to 20 of 214 real nodes (each with a password, a flavour" \
    "and a packer of four, or none)."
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
    t_ir="≤ 6x" m_ir=$(met "$ir_ratio" 6)
    t_rss="≤ +256 KiB" m_rss=$(met "$rss_extra" 256)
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
  if [ "$place" = "$tmpfs" ]; then
    t_link="≤ 60" m_link=$(met "$per_link" 60) m_link_again=$(met "$per_link_again" 60)
    t_hub_rss="≤ +256 KiB" m_hub_rss=$(met "$rss_hub_extra" 256)
    m_hub_rss_again=$(met "$rss_hub_extra_again" 256)
  else
    t_link="" m_link="" m_link_again="" t_hub_rss="" m_hub_rss="" m_hub_rss_again=""
  fi
  {
    echo
    echo "| hub input, $links links written | tolvane -5d | tolvane-nodes, first run |" \
      "each link beyond tolvane | target | met | tolvane-nodes, second run |" \
      "each link beyond tolvane | met |"
    echo "| --- | ---: | ---: | ---: | --- | --- | ---: | ---: | --- |"
    echo "| instructions (callgrind) | $ir_hub_tolvane | $ir_hub_nodes | $per_link | $t_link |" \
      "$m_link | $ir_hub_again | $per_link_again | $m_link_again |"
    echo "| $mem_row | $rss_hub_tolvane KiB | $rss_hub_nodes KiB |" \
      "$(signed "$rss_hub_extra") KiB | $t_hub_rss | $m_hub_rss | $rss_hub_again KiB |" \
      "$(signed "$rss_hub_extra_again") KiB | $m_hub_rss_again |"
    if [ "$traced" = yes ]; then
      echo "| peak resident memory (the kernel's count, %M) | $krss_hub_tolvane KiB |" \
        "$krss_hub_nodes KiB | $(signed $((krss_hub_nodes - krss_hub_tolvane))) KiB | | |" \
        "$krss_hub_again KiB | $(signed $((krss_hub_again - krss_hub_tolvane))) KiB | |"
    fi
    echo "| page faults | $pf_hub_tolvane | $pf_hub_nodes | $(signed $((pf_hub_nodes - pf_hub_tolvane))) |" \
      "| | $pf_hub_again | $(signed $((pf_hub_again - pf_hub_tolvane))) | |"
    echo
    echo "tolvane-nodes wrote $(wc -c <"$hub/NODES.CFG") bytes of NODES.CFG and" \
      "$(wc -c <"$hub/ROUTE.CFG") bytes of ROUTE.CFG, with $hub_warnings warnings."
  } >>"$report"
done

{
  echo
  echo "Wall times are medians of whole processes, fork to exit, in $pairs alternating pairs;" \
    "each ratio is the median of the per-pair ratios, with its quartiles in brackets."
} >>"$report"

echo
cat "$report"
