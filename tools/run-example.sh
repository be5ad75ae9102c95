#!/bin/sh
# make run: builds the programs quietly and walks the bundled example
# through a migration in scratch/: tolvane-show reads examples/FASTECHO.CFG
# aloud, tolvane converts it in both address modes, tolvane-nodes writes the
# links, passwords, packers and routes of its node records beside the
# five-part SQUISH.CFG, and tolvane-check reads that result the way Squish
# will, with examples/compress.cfg beside it. Then the same system as
# FastEcho 1.46 writes it, examples/FASTECHO6.CFG, goes the same way through
# tolvane6, tolvane-nodes and tolvane-check in scratch/6/. A status of 1 from
# tolvane-check is a finding to show, not a failure of the walk.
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
mkdir -p scratch/5d scratch/4d scratch/6/fe
cp examples/FASTECHO6.CFG scratch/6/fe/FASTECHO.CFG

echo
echo "== build/tolvane-show examples/FASTECHO.CFG =="
build/tolvane-show examples/FASTECHO.CFG

for mode in 5d 4d; do
  echo
  echo "== cd scratch/$mode && FE=../../examples tolvane -$mode =="
  (cd "scratch/$mode" && FE=../../examples ../../build/tolvane "-$mode")
  cat "scratch/$mode/SQUISH.CFG"
done

echo
echo "== cd scratch/5d && FE=../../examples tolvane-nodes =="
(cd scratch/5d && FE=../../examples ../../build/tolvane-nodes)
for file in ROUTE.CFG NODES.CFG; do
  echo
  echo "== scratch/5d/$file =="
  cat "scratch/5d/$file"
done
echo
echo "== the end of scratch/5d/SQUISH.CFG, where tolvane-nodes added its Include =="
tail -n 3 scratch/5d/SQUISH.CFG

cp examples/compress.cfg scratch/5d/
echo
echo "== cd scratch/5d && tolvane-check SQUISH.CFG (with examples/compress.cfg beside it) =="
status=0
(cd scratch/5d && ../../build/tolvane-check SQUISH.CFG) || status=$?
echo "(tolvane-check status $status: 0 nothing but notes, 1 warnings or errors to look at)"
[ "$status" -le 1 ]

echo
echo "== FastEcho 1.46's revision 6: build/tolvane-show examples/FASTECHO6.CFG =="
build/tolvane-show examples/FASTECHO6.CFG
echo
echo "== cd scratch/6 && FE=fe tolvane6 -5d, then tolvane-nodes and tolvane-check =="
(cd scratch/6 && FE=fe ../../build/tolvane6 -5d && FE=fe ../../build/tolvane-nodes)
cp examples/compress.cfg scratch/6/
status=0
(cd scratch/6 && ../../build/tolvane-check SQUISH.CFG) || status=$?
[ "$status" -le 1 ]
if cmp -s scratch/6/SQUISH.CFG scratch/5d/SQUISH.CFG; then
  echo "(scratch/6/SQUISH.CFG is byte for byte the SQUISH.CFG tolvane made of revision 5)"
fi

echo
echo "The results are in scratch/: scratch/5d/SQUISH.CFG (five-part addresses)"
echo "with the NODES.CFG it includes, ROUTE.CFG and compress.cfg beside it,"
echo "scratch/4d/SQUISH.CFG (four-part addresses), and scratch/6/ the same from"
echo "FastEcho 1.46's revision 6."
