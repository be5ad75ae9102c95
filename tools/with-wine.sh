#!/bin/sh
# Runs a command with a Wine of its own: a fresh prefix in a temporary
# folder and one persistent wineserver for everything the command starts
# (CMake's listing of the tests, ctest, the programs under test), stopped and
# removed afterwards.
#   with-wine.sh COMMAND [ARGUMENT ...]
set -eu

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-wine-XXXXXX")
# Wine's debug messages would land on the error stream the tests compare;
# Mono and Gecko, which a new prefix offers to install, are not needed.
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

stop() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap stop EXIT INT TERM

# A server that held the caller's standard streams would keep ctest, or
# whoever reads this script's output, waiting for them to close.
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot --init </dev/null >/dev/null 2>&1

"$@"
