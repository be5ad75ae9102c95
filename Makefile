# Quick start: `make run` converts the bundled example, `make test` runs every
# test, normally and under AddressSanitizer with UndefinedBehaviorSanitizer.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES = cmake:cmake g++:g++ make:make
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev:/usr/include/gtest/gtest.h strace:strace acl:setfacl

.PHONY: all build run test test-plain test-sanitized fuzz bench format clean

all: build

build:
	@tools/ensure-packages.sh $(BUILD_PACKAGES)
	cmake -S . -B build -DBUILD_TESTING=OFF
	cmake --build build -j $(JOBS)

# Converts examples/FASTECHO.CFG in a scratch folder, in five-part and then
# four-part mode, and shows each SQUISH.CFG.
run: build
	@rm -rf scratch && mkdir -p scratch
	@cd scratch && FE=../examples ../build/tolvane -5d && \
	  echo "== tolvane -5d: SQUISH.CFG ==" && cat SQUISH.CFG && \
	  FE=../examples ../build/tolvane -4d && \
	  echo "== tolvane -4d: SQUISH.CFG ==" && cat SQUISH.CFG

test: test-plain test-sanitized

test-plain:
	@tools/ensure-packages.sh $(TEST_PACKAGES)
	@echo "== tests: plain build (build-test) =="
	cmake -S . -B build-test -DBUILD_TESTING=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

test-sanitized:
	@tools/ensure-packages.sh $(TEST_PACKAGES)
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan) =="
	cmake -S . -B build-asan -DBUILD_TESTING=ON -DTOLVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz:
	@fuzz/run.sh

bench:
	@bench/run.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-asan build-fuzz build-bench scratch
