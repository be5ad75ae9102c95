#!/bin/bash
# Builds the conversion fuzzer with clang++ in build-fuzz/ and runs it for
# FUZZ_SECONDS seconds (60 by default) from freshly made seeds. FUZZ_SEED
# fixes libFuzzer's random seed. Inputs that break the conversion are kept
# in build-fuzz/crashes/; rerun one with
#   build-fuzz/fuzz/conversion_fuzzer build-fuzz/crashes/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake:cmake make:make clang:clang++ \
  libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a

seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)

echo "== fuzz: libFuzzer build (build-fuzz) =="
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF -DTOLVANE_FUZZ=ON
cmake --build build-fuzz -j "$jobs" --target conversion_fuzzer make_corpus

rm -rf build-fuzz/seeds build-fuzz/corpus
mkdir -p build-fuzz/corpus build-fuzz/crashes
build-fuzz/fuzz/make_corpus build-fuzz/seeds

options=(
  -max_total_time="$seconds"
  -max_len=140000
  -len_control=0
  -dict=fuzz/fastecho.dict
  -artifact_prefix=build-fuzz/crashes/
  -print_final_stats=1
)
if [ -n "${FUZZ_SEED:-}" ]; then
  options+=(-seed="$FUZZ_SEED")
fi

echo "== fuzz: ${seconds}s on the whole conversion =="
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec build-fuzz/fuzz/conversion_fuzzer "${options[@]}" build-fuzz/corpus build-fuzz/seeds
