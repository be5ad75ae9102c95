#!/bin/sh
# make bench: builds tolvane for release in build-bench/, makes the largest
# FASTECHO.CFG the loader takes and a one-area one with the fixture builder,
# and sets a whole run of `tolvane -5d` against `cp FASTECHO.CFG SQUISH.CFG`
# of the same file: wall time, instructions, peak memory. Prints the results
# as a markdown table.
#   BENCH_PAIRS   alternating timed pairs (default 41, at least 30)
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
pairs=${BENCH_PAIRS:-41}
if [ "$pairs" -lt 30 ]; then
  echo "BENCH_PAIRS is $pairs; at least 30 pairs are needed" >&2
  exit 2
fi

tools/ensure-packages.sh cmake:cmake g++:g++ make:make valgrind:valgrind time:/usr/bin/time

echo "== building for release (build-bench) =="
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVANE_BENCH=ON \
  >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

tolvane=$root/build-bench/tolvane
cp_bin=$(command -v cp)
work=$(mktemp -d /tmp/tolvane-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/largest" "$work/one" "$work/run-tolvane" "$work/run-cp"
build-bench/bench/mkbench "$work/largest" "$work/one"
largest=$work/largest/FASTECHO.CFG

# Both inputs must convert; a bench of a failing run would measure nothing.
for input in largest one; do
  if ! (cd "$work/run-tolvane" && FE=$work/$input "$tolvane" -5d) ||
    [ ! -s "$work/run-tolvane/SQUISH.CFG" ]; then
    echo "tolvane -5d did not convert the $input input" >&2
    exit 1
  fi
done

# Instructions of a whole run, from the first one of the dynamic loader (if
# any) to exit.
instructions() {
  dir=$1
  shift
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# Peak resident memory in KiB: the median of five runs.
peak() {
  dir=$1
  shift
  for _ in 1 2 3 4 5; do
    (cd "$dir" && /usr/bin/time -f %M "$@" 2>&1 >/dev/null) | tail -n 1
  done | sort -n | sed -n 3p
}

echo "== wall time: $pairs alternating pairs =="
wall=$(cd "$work" && FE=$work/largest "$root/build-bench/bench/pairclock" "$pairs" \
  run-tolvane run-cp -- "$tolvane" -5d -- "$cp_bin" "$largest" SQUISH.CFG)
# shellcheck disable=SC2086
set -- $wall
wall_tolvane=$1
wall_cp=$2
wall_ratio=$3

echo "== instructions (callgrind) =="
ir_tolvane=$(FE=$work/largest instructions "$work/run-tolvane" "$tolvane" -5d)
ir_one=$(FE=$work/one instructions "$work/run-tolvane" "$tolvane" -5d)
ir_cp=$(instructions "$work/run-cp" "$cp_bin" "$largest" SQUISH.CFG)

echo "== peak resident memory =="
rss_tolvane=$(FE=$work/largest peak "$work/run-tolvane" "$tolvane" -5d)
rss_cp=$(peak "$work/run-cp" "$cp_bin" "$largest" SQUISH.CFG)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
met() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "yes" : "no") }'; }

ir_ratio=$(ratio "$ir_tolvane" "$ir_cp")
size_ratio=$(ratio "$ir_tolvane" "$ir_one")
rss_extra=$((rss_tolvane - rss_cp))

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
compiler=$(c++ --version | head -n 1)
cp_version=$("$cp_bin" --version | head -n 1)
size=$(wc -c <"$largest")

echo
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, Linux $(uname -r); $compiler; $cp_version."
echo "Largest input: $size bytes (214 nodes, 399 areas, 65535 bytes of extension data, 65535 trailing bytes)."
echo
echo "| largest input | tolvane -5d | cp | compared | target | met |"
echo "| --- | ---: | ---: | ---: | --- | --- |"
echo "| wall time, median of $pairs pairs | ${wall_tolvane} µs | ${wall_cp} µs | ${wall_ratio}x | ≤ 1.0x | $(met "$wall_ratio" 1.0) |"
echo "| instructions (callgrind) | $ir_tolvane | $ir_cp | ${ir_ratio}x | ≤ 1.5x | $(met "$ir_ratio" 1.5) |"
echo "| peak resident memory | $rss_tolvane KiB | $rss_cp KiB | ${rss_extra} KiB | ≤ +1024 KiB | $(met "$rss_extra" 1024) |"
echo
echo "| tolvane -5d | largest input | one-area input | compared | target | met |"
echo "| --- | ---: | ---: | ---: | --- | --- |"
echo "| instructions (callgrind) | $ir_tolvane | $ir_one | ${size_ratio}x | ≤ 1.5x | $(met "$size_ratio" 1.5) |"
