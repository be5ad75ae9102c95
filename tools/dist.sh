#!/bin/sh
# make dist: the release archives, in build-dist/:
#   tolvane-<version>-linux-x86_64.tar.gz    static programs, man pages,
#                                            README, CHANGELOG, the example
#   tolvane-<version>-windows-x86_64.zip     the .exe programs, README and
#                                            CHANGELOG with CR LF, the example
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

# Both builds take the release flags of the presets dist-linux and
# dist-windows: no debug information, no build paths, stripped by the linker.
echo "== building the Linux programs (build-dist/linux) =="
cmake --preset dist-linux >/dev/null
cmake --build --preset dist-linux -j "$jobs" >/dev/null

echo "== building the Windows programs (build-dist/windows) =="
cmake --preset dist-windows >/dev/null
cmake --build --preset dist-windows -j "$jobs" >/dev/null

programs="tolvane tolvane-show tolvane-check"
examples="FASTECHO.txt FASTECHO.CFG SQUISH-5d.CFG SQUISH-4d.CFG compress.cfg"

# Lays out one archive's tree: programs from build-dist/<host>, the example,
# and README and CHANGELOG as text of that host.
stage() {
  host=$1
  suffix=$2
  dir=$out/stage-$host/tolvane-$version
  mkdir -p "$dir/examples"
  for program in $programs; do
    cp "$out/$host/$program$suffix" "$dir/"
  done
  for file in $examples; do
    cp "examples/$file" "$dir/examples/"
  done
}

stage linux ""
dir=$out/stage-linux/tolvane-$version
mkdir -p "$dir/man/man1"
cp README.md CHANGELOG.md "$dir/"
cp tolvane.1 tolvane-show.1 tolvane-check.1 "$dir/man/man1/"

stage windows .exe
dir=$out/stage-windows/tolvane-$version
# Notepad and TYPE want CR LF; the example's text keeps what it has.
for file in README.md CHANGELOG.md; do
  sed 's/\r$//; s/$/\r/' "$file" >"$dir/${file%.md}.txt"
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
