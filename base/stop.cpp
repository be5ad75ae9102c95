/*
 * Builds the complete error text when a stop is created, while the exit status is worked out from
 * the kind and that text on request. The named constructors are the way in, as the plain one is
 * private.
 */
#include "base/stop.h"

#include <utility>

namespace tolvane {

Stop::Stop(Kind kind, int line, std::string text)
    : kind_(kind), line_(line), text_(std::move(text)) {}

Stop Stop::assertion(const Assertion& assertion) {
  std::string text = "Assertion failed: ";
  text += assertion.expression;
  text += ", file tolvane, line ";
  text += std::to_string(assertion.line);
  text += '\n';
  // The DOS runtime writes this line itself, straight to the error stream.
  text += "Abnormal program termination\r\n";
  return Stop(Kind::Assertion, assertion.line, std::move(text));
}

Stop Stop::openFailure(std::string message) {
  return Stop(Kind::OpenFailure, 0, std::move(message));
}

Stop Stop::refusal(std::string_view argv0, std::string_view what) {
  std::string text(argv0);
  text += ": ";
  text += what;
  text += ", exiting.\n";
  return Stop(Kind::Refusal, 0, std::move(text));
}

Stop Stop::layout(std::string_view argv0, std::string_view what, std::string reason) {
  // Shares the refusal's wording, then changes the kind; the reason is kept apart and never enters
  // the error text.
  Stop stop = refusal(argv0, what);
  stop.kind_ = Kind::Layout;
  stop.reason_ = std::move(reason);
  return stop;
}

int Stop::status() const {
  if (kind_ == Kind::OpenFailure) {
    return statusFromCount(text_.size());
  }
  return 3;
}

int statusFromCount(unsigned long count) {
  // A 300-character message gives 300 - 256 = 44, and one of 256 gives 0, hence 255.
  const int status = static_cast<int>(count & 0xFFu);
  return status == 0 ? 255 : status;
}

std::string_view invocationName(const char* argv0) {
  return argv0 != nullptr ? std::string_view(argv0) : std::string_view("(null)");
}

}  // namespace tolvane
