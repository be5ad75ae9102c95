# Quick start: `make run` converts the bundled example, `make test` runs every
# test, normally and under AddressSanitizer with UndefinedBehaviorSanitizer.
# Each build folder is a preset of CMakePresets.json (`cmake --list-presets`),
# so `cmake --preset sanitized` and the like work without make as well.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES = cmake:cmake g++:g++ make:make
# zip, unzip and arj: the archivers examples/compress-unix.cfg names, which
# tolvane-check --unix finds on a set turned for the Unix port.
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev:/usr/include/gtest/gtest.h strace:strace acl:setfacl \
  e2fsprogs:mkfs.ext4 zip:/usr/bin/zip unzip:/usr/bin/unzip arj:/usr/bin/arj
# Cross builds make their own GoogleTest from Debian's sources of it.
GTEST_SOURCES = googletest:/usr/src/googletest/CMakeLists.txt
WINDOWS_PACKAGES = $(BUILD_PACKAGES) g++-mingw-w64-x86-64-posix:x86_64-w64-mingw32-g++-posix
WINDOWS_TEST_PACKAGES = $(WINDOWS_PACKAGES) $(GTEST_SOURCES) wine:wine wine64:/usr/lib/wine/wine64
S390X_TEST_PACKAGES = $(TEST_PACKAGES) $(GTEST_SOURCES) g++-s390x-linux-gnu:s390x-linux-gnu-g++ \
  qemu-user:qemu-s390x

.PHONY: all build run test test-plain test-sanitized windows test-windows test-s390x fuzz bench \
  deb dist format clean

all: build

build:
	@tools/ensure-packages.sh $(BUILD_PACKAGES)
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# Walks the bundled example through a migration in scratch/: tolvane-show,
# tolvane in both modes, tolvane-nodes, tolvane-check (tools/run-example.sh).
run:
	@tools/ensure-packages.sh $(BUILD_PACKAGES)
	@JOBS=$(JOBS) tools/run-example.sh

test: test-plain test-sanitized

# Every test of one preset: $(call preset-tests,PACKAGES,PRESET,TITLE)
# installs what it needs, then configures, builds and runs the tests.
define preset-tests
	@tools/ensure-packages.sh $(1)
	@echo "== tests: $(3) =="
	cmake --preset $(2)
	cmake --build --preset $(2) -j $(JOBS)
	ctest --preset $(2) -j $(JOBS)
endef

test-plain:
	$(call preset-tests,$(TEST_PACKAGES),plain,plain build (build-test))

test-sanitized:
	$(call preset-tests,$(TEST_PACKAGES),sanitized,AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan))

# tolvane.exe and the other programs for 64-bit Windows, in build-windows.
windows:
	@tools/ensure-packages.sh $(WINDOWS_PACKAGES)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# Every test, cross-built for Windows and run under Wine.
test-windows:
	@tools/ensure-packages.sh $(WINDOWS_TEST_PACKAGES)
	@echo "== tests: Windows build under Wine (build-windows-test) =="
	cmake --preset windows-test
	tools/with-wine.sh sh -c 'cmake --build --preset windows-test -j $(JOBS) && \
	  ctest --preset windows-test -j $(JOBS)'

# Every test, cross-built for s390x (big-endian) and run under qemu-user.
test-s390x:
	@if ! command -v s390x-linux-gnu-g++ >/dev/null 2>&1 && \
	  dpkg-query -W -f='$${Status}' gcc-multilib 2>/dev/null | grep -q '^install ok'; then \
	  echo "g++-s390x-linux-gnu conflicts with gcc-multilib, which is installed:" >&2; \
	  echo "remove it first (apt-get remove gcc-multilib) to run test-s390x" >&2; exit 1; fi
	$(call preset-tests,$(S390X_TEST_PACKAGES),s390x-test,s390x build under qemu-user (build-s390x-test))

fuzz:
	@fuzz/run.sh

bench:
	@bench/run.sh

# The Debian package, built and checked in build-deb/.
deb:
	@tools/deb.sh

# The release archives for Linux and Windows, with SHA256SUMS, in build-dist/.
dist:
	@tools/dist.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-asan build-fuzz build-bench build-deb build-dist scratch build-windows \
	  build-windows-test build-s390x-test
