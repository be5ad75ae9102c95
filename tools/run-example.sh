#!/bin/sh
# make run: builds the programs quietly and walks the bundled example
# through a migration in scratch/: tolvane-show reads examples/FASTECHO.CFG
# aloud, tolvane converts it in both address modes, and tolvane-check reads
# the five-part result the way Squish will, with examples/compress.cfg
# beside it. A status of 1 from tolvane-check is a finding to show, not a
# failure of the walk.
set -eu
cd "$(dirname "$0")/.."

mkdir -p build
echo "== building the programs in build/ (log: build/build.log) =="
if ! { cmake --preset default && cmake --build --preset default -j "${JOBS:-2}"; } \
  >build/build.log 2>&1; then
  cat build/build.log
  exit 1
fi

rm -rf scratch
mkdir -p scratch/5d scratch/4d

echo
echo "== build/tolvane-show examples/FASTECHO.CFG =="
build/tolvane-show examples/FASTECHO.CFG

for mode in 5d 4d; do
  echo
  echo "== cd scratch/$mode && FE=../../examples tolvane -$mode =="
  (cd "scratch/$mode" && FE=../../examples ../../build/tolvane "-$mode")
  cat "scratch/$mode/SQUISH.CFG"
done

cp examples/compress.cfg scratch/5d/
echo
echo "== build/tolvane-check scratch/5d/SQUISH.CFG (with examples/compress.cfg beside it) =="
status=0
build/tolvane-check scratch/5d/SQUISH.CFG || status=$?
echo "(tolvane-check status $status: 0 nothing but notes, 1 warnings or errors to look at;"
echo " tolvane writes no Routing statement, so its warning stays until tolvane-nodes adds NODES.CFG)"
[ "$status" -le 1 ]

echo
echo "The results are in scratch/: scratch/5d/SQUISH.CFG (five-part addresses)"
echo "and scratch/4d/SQUISH.CFG (four-part addresses)."
