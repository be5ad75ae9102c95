#pragma once

// How a fuzzer reports a property that does not hold: the condition and its
// place on the error stream, then a trap, whose input libFuzzer keeps.

#include <cstdio>

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  __builtin_trap();
}

#define EXPECT(condition)                     \
  do {                                        \
    if (!(condition)) {                       \
      broken(#condition, __FILE__, __LINE__); \
    }                                         \
  } while (false)
