// pairclock: times two commands against each other, whole process from fork
// to exit, in alternating pairs (A then B, B then A, ...), so that drift in
// the machine's speed falls on both alike.
//   pairclock PAIRS DIR_A DIR_B -- COMMAND_A ... -- COMMAND_B ...
// Each command runs in its own directory with the environment as given.
// Prints the median wall time of each in microseconds, the median of the
// per-pair ratios A/B, and the lower and upper quartiles of those ratios (the
// spread). Fails if either command fails even once.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Command {
  const char* dir;
  std::vector<char*> argv;
};

double runOnce(const Command& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(command.dir) != 0) {
      ::_exit(126);
    }
    ::execv(command.argv[0], command.argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "pairclock: %s failed\n", command.argv[0]);
    std::exit(1);
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// The value a fraction `at` (0 to 1) of the way through the sorted values,
// between neighbours where it falls between two.
double quantile(std::vector<double> values, double at) {
  std::sort(values.begin(), values.end());
  const double place = at * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(place);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (place - static_cast<double>(below));
}

double median(const std::vector<double>& values) {
  return quantile(values, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: %s PAIRS DIR_A DIR_B -- COMMAND_A ... -- COMMAND_B ...\n",
                 argv[0]);
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  Command a{argv[2], {}};
  Command b{argv[3], {}};
  int i = 5;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    a.argv.push_back(argv[i]);
  }
  for (++i; i < argc; ++i) {
    b.argv.push_back(argv[i]);
  }
  if (pairs < 1 || a.argv.empty() || b.argv.empty()) {
    std::fprintf(stderr, "%s: need PAIRS >= 1 and two commands\n", argv[0]);
    return 2;
  }
  a.argv.push_back(nullptr);
  b.argv.push_back(nullptr);

  // One untimed round of each first, so both start with warm caches.
  runOnce(a);
  runOnce(b);
  std::vector<double> timesA, timesB, ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    double ta = 0, tb = 0;
    if (pair % 2 == 0) {
      ta = runOnce(a);
      tb = runOnce(b);
    } else {
      tb = runOnce(b);
      ta = runOnce(a);
    }
    timesA.push_back(ta);
    timesB.push_back(tb);
    ratios.push_back(ta / tb);
  }
  std::printf("%.0f %.0f %.2f %.2f %.2f\n", median(timesA), median(timesB), median(ratios),
              quantile(ratios, 0.25), quantile(ratios, 0.75));
  return 0;
}
