#!/bin/bash
# Builds the fuzzers with clang++ in build-fuzz/ and runs each for
# FUZZ_SECONDS seconds (60 by default) from freshly made seeds:
#   conversion_fuzzer   the whole conversion of tolvane and of tolvane6, checked
#                       against a second reading of either revision
#   round_trip_fuzzer   tolvane-show's description read back and laid out again
#   check_fuzzer        tolvane-check on a tree of files made from any bytes (SQUISH.CFG,
#                       its includes, loops and the routing file), its report held together
#   nodes_fuzzer        tolvane-nodes' ROUTE.CFG and NODES.CFG of either revision, for
#                       DOS and the Unix port, their limits and passwords
# FUZZ_SEED fixes libFuzzer's random seed. Inputs that break a target are
# kept in build-fuzz/crashes/; rerun one with
#   build-fuzz/fuzz/<target> build-fuzz/crashes/<target>-crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake:cmake make:make clang:clang++ \
  libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a

seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)
targets=(conversion_fuzzer round_trip_fuzzer check_fuzzer nodes_fuzzer)

echo "== fuzz: libFuzzer build (build-fuzz) =="
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"

rm -rf build-fuzz/seeds build-fuzz/check-seeds build-fuzz/corpus
mkdir -p build-fuzz/crashes
build-fuzz/fuzz/make_corpus build-fuzz/seeds
# The round trip also reads its input as a description.
cp examples/FASTECHO.txt build-fuzz/seeds/description-example
cat fuzz/fastecho.dict fuzz/description.dict >build-fuzz/round_trip.dict
# tolvane-check starts from its rules' examples and the example's outputs.
build-fuzz/fuzz/make_check_seeds build-fuzz/check-seeds
cp examples/SQUISH-*.CFG build-fuzz/check-seeds/

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  # The conversion fuzzer takes inputs up to the largest the loader holds;
  # the round trip, which prints and reads every input twice, smaller ones,
  # so that a short campaign still tries many.
  dict=fuzz/fastecho.dict
  max_len=140000
  seeds=build-fuzz/seeds
  if [ "$target" = round_trip_fuzzer ]; then
    dict=build-fuzz/round_trip.dict
    max_len=24000
  elif [ "$target" = check_fuzzer ]; then
    dict=fuzz/squish.dict
    max_len=20000
    seeds=build-fuzz/check-seeds
  fi
  options=(
    -max_total_time="$seconds"
    -max_len="$max_len"
    -len_control=0
    -dict="$dict"
    -artifact_prefix="build-fuzz/crashes/$target-"
    -print_final_stats=1
  )
  if [ -n "${FUZZ_SEED:-}" ]; then
    options+=(-seed="$FUZZ_SEED")
  fi
  mkdir -p "build-fuzz/corpus/$target"
  echo "== fuzz: ${seconds}s of $target =="
  "build-fuzz/fuzz/$target" "${options[@]}" "build-fuzz/corpus/$target" "$seeds"
done
