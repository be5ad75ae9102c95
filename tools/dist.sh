#!/bin/sh
# make dist: the release archives, in build-dist/:
#   tolvane-<version>-linux-x86_64.tar.gz    the five static programs, their
#                                            man pages, README, CHANGELOG,
#                                            the example
#   tolvane-<version>-windows-x86_64.zip     the five .exe programs, README,
#                                            CHANGELOG and the example, every
#                                            text file with CR LF
#   SHA256SUMS
# Two runs give the same bytes: every file gets the time SOURCE_DATE_EPOCH
# (the last commit's, unless set), entries are sorted, owners and modes are
# fixed, the programs are built without debug information or build paths,
# and the Windows linker writes no time stamp.
set -eu
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake:cmake g++:g++ make:make zip:zip \
  g++-mingw-w64-x86-64-posix:x86_64-w64-mingw32-g++-posix

version=$(sed -n 's/^project(tolvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC
jobs=$(nproc 2>/dev/null || echo 2)
out=build-dist
rm -rf "$out"
mkdir -p "$out"

programs="tolvane tolvane6 tolvane-show tolvane-nodes tolvane-check"
# The example: its text files, then the one binary file.
example_text="FASTECHO.txt FASTECHO6.txt SQUISH-5d.CFG SQUISH-4d.CFG compress.cfg"
example_binary="FASTECHO.CFG FASTECHO6.CFG"

# Both builds take the release flags of the presets dist-linux and
# dist-windows: no debug information, no build paths, stripped by the linker.
echo "== building the Linux programs (build-dist/linux) =="
cmake --preset dist-linux >/dev/null
cmake --build --preset dist-linux -j "$jobs" >/dev/null

echo "== building the Windows programs (build-dist/windows) =="
cmake --preset dist-windows >/dev/null
cmake --build --preset dist-windows -j "$jobs" >/dev/null

# Lays out one archive's tree: programs from build-dist/<host> and the
# example's binary FASTECHO.CFG; the text files follow per host.
stage() {
  host=$1
  suffix=$2
  dir=$out/stage-$host/tolvane-$version
  mkdir -p "$dir/examples"
  for program in $programs; do
    cp "$out/$host/$program$suffix" "$dir/"
  done
  for file in $example_binary; do
    cp "examples/$file" "$dir/examples/"
  done
}

stage linux ""
dir=$out/stage-linux/tolvane-$version
mkdir -p "$dir/man/man1"
cp README.md CHANGELOG.md "$dir/"
# The Unix port's compress.cfg goes only where that port runs.
for file in $example_text compress-unix.cfg; do
  cp "examples/$file" "$dir/examples/"
done
for program in $programs; do
  cp "$program.1" "$dir/man/man1/"
done

stage windows .exe
dir=$out/stage-windows/tolvane-$version
# Notepad, TYPE and Squish for DOS and Windows want CR LF: every text file
# gets it, whatever line ends it has in the tree.
crlf() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}
for file in README.md CHANGELOG.md; do
  crlf "$file" "$dir/${file%.md}.txt"
done
for file in $example_text; do
  crlf "examples/$file" "$dir/examples/$file"
done

# Fixed modes and times for everything staged.
for host in linux windows; do
  find "$out/stage-$host" -type d -exec chmod 755 {} +
  find "$out/stage-$host" -type f -exec chmod 644 {} +
  find "$out/stage-$host" -type f -name 'tolvane*' ! -name '*.*' -exec chmod 755 {} +
  find "$out/stage-$host" -type f -name '*.exe' -exec chmod 755 {} +
  find "$out/stage-$host" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
done

linux=tolvane-$version-linux-x86_64.tar.gz
windows=tolvane-$version-windows-x86_64.zip
(cd "$out/stage-linux" &&
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --format=gnu -cf - "tolvane-$version" | gzip -9 -n >"../$linux")
(cd "$out/stage-windows" &&
  find "tolvane-$version" | LC_ALL=C sort | zip -q -X -D -9 "../$windows" -@)
(cd "$out" && sha256sum "$linux" "$windows" >SHA256SUMS)

echo "== build-dist/ =="
(cd "$out" && cat SHA256SUMS)
