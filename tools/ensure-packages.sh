#!/bin/sh
# Makes sure the Debian packages a build step needs are installed.
#   ensure-packages.sh PACKAGE:FILE ...
# Each FILE (a command on PATH, or an absolute path) shows its PACKAGE is
# there. Missing packages are installed with apt-get when run as root;
# otherwise the exact command to run is printed and the step fails.
set -eu

missing=""
for pair in "$@"; do
  package=${pair%%:*}
  file=${pair#*:}
  case $file in
    /*) [ -e "$file" ] && continue ;;
    *) command -v "$file" >/dev/null 2>&1 && continue ;;
  esac
  case " $missing " in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
  esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing packages:$missing"
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
  exit 0
fi

echo "Missing packages:$missing" >&2
echo "Install them first, as root:  apt-get install$missing" >&2
exit 1
