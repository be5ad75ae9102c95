#!/bin/sh
# make deb: builds the Debian package from a copy of the tree in build-deb/,
# where dpkg-buildpackage also leaves its results (it writes them into the
# parent folder of the tree it builds), then checks them with lintian.
set -eu
cd "$(dirname "$0")/.."

tools/ensure-packages.sh dpkg-dev:dpkg-buildpackage debhelper:dh lintian:lintian \
  cmake:cmake g++:g++ libgtest-dev:/usr/include/gtest/gtest.h strace:strace acl:setfacl

# The package's version (1.0.0-1) and the program's (1.0.0).
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
rm -rf build-deb
mkdir -p "build-deb/tolvane-$upstream"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - |
  tar -xf - -C "build-deb/tolvane-$upstream"

echo "== dpkg-buildpackage (build-deb/tolvane-$upstream) =="
(cd "build-deb/tolvane-$upstream" && dpkg-buildpackage -us -uc -b)

echo "== lintian =="
lintian --fail-on error,warning build-deb/tolvane_"$version"_*.changes
echo "== the package: build-deb/tolvane_${version}_$(dpkg --print-architecture).deb =="
