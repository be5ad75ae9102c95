# Quick start: `make run` converts the bundled example, `make test` runs every
# test, normally and under AddressSanitizer with UndefinedBehaviorSanitizer.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES = cmake:cmake g++:g++ make:make
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev:/usr/include/gtest/gtest.h strace:strace acl:setfacl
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
	cmake -S . -B build -DBUILD_TESTING=OFF
	cmake --build build -j $(JOBS)

# Walks the bundled example through a migration in scratch/: tolvane-show,
# tolvane in both modes, tolvane-nodes, tolvane-check (tools/run-example.sh).
run:
	@tools/ensure-packages.sh $(BUILD_PACKAGES)
	@JOBS=$(JOBS) tools/run-example.sh

test: test-plain test-sanitized

test-plain:
	@tools/ensure-packages.sh $(TEST_PACKAGES)
	@echo "== tests: plain build (build-test) =="
	cmake -S . -B build-test -DBUILD_TESTING=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-sanitized:
	@tools/ensure-packages.sh $(TEST_PACKAGES)
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan) =="
	cmake -S . -B build-asan -DBUILD_TESTING=ON -DTOLVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure --no-tests=error -j $(JOBS)

# tolvane.exe and the other programs for 64-bit Windows, in build-windows.
windows:
	@tools/ensure-packages.sh $(WINDOWS_PACKAGES)
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=tools/toolchain-windows.cmake \
	  -DBUILD_TESTING=OFF
	cmake --build build-windows -j $(JOBS)

# Every test, cross-built for Windows and run under Wine.
test-windows:
	@tools/ensure-packages.sh $(WINDOWS_TEST_PACKAGES)
	@echo "== tests: Windows build under Wine (build-windows-test) =="
	cmake -S . -B build-windows-test -DCMAKE_TOOLCHAIN_FILE=tools/toolchain-windows.cmake \
	  -DBUILD_TESTING=ON
	tools/with-wine.sh sh -c 'cmake --build build-windows-test -j $(JOBS) && \
	  cd build-windows-test && ctest --output-on-failure --no-tests=error -j $(JOBS)'

# Every test, cross-built for s390x (big-endian) and run under qemu-user.
test-s390x:
	@if ! command -v s390x-linux-gnu-g++ >/dev/null 2>&1 && \
	  dpkg-query -W -f='$${Status}' gcc-multilib 2>/dev/null | grep -q '^install ok'; then \
	  echo "g++-s390x-linux-gnu conflicts with gcc-multilib, which is installed:" >&2; \
	  echo "remove it first (apt-get remove gcc-multilib) to run test-s390x" >&2; exit 1; fi
	@tools/ensure-packages.sh $(S390X_TEST_PACKAGES)
	@echo "== tests: s390x build under qemu-user (build-s390x-test) =="
	cmake -S . -B build-s390x-test -DCMAKE_TOOLCHAIN_FILE=tools/toolchain-s390x.cmake \
	  -DBUILD_TESTING=ON
	cmake --build build-s390x-test -j $(JOBS)
	cd build-s390x-test && ctest --output-on-failure --no-tests=error -j $(JOBS)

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
