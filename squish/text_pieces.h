#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tolvane {

// How the lines of a written file end. Squish reads DOS text, CR LF, as
// tolvane writes it; the Unix port reads files turned to LF.
enum class LineEnd : bool { CrLf, Lf };

inline std::string_view lineEndText(LineEnd end) {
  return end == LineEnd::CrLf ? "\r\n" : "\n";
}

// How many bytes each piece holds at most.
inline constexpr std::size_t kPieceSize = 16384;

// A text is made into one buffer of a few pages, reused for every piece:
// when the next part of a line might not fit, what the buffer holds goes to
// the sink.
class Pieces {
 public:
  Pieces(platform::TextSink& sink, LineEnd end)
      : sink_(sink),
        end_(lineEndText(end)),
        endBytes_(end == LineEnd::CrLf ? std::array<char, 2>{'\r', '\n'}
                                       : std::array<char, 2>{'\n', '\0'}) {}

  // The cursor, with at least `bytes` free behind it (at most a piece).
  char* room(std::size_t bytes) {
    if (static_cast<std::size_t>(buffer_.end() - at_) < bytes) {
      handOver();
    }
    return at_;
  }
  void advance(char* to) { at_ = to; }
  // Writes the line end at `to`, which has room for two bytes, and returns
  // its end.
  // Both bytes are stored whatever the line end, the cursor then kept past
  // it.
  char* lineEnd(char* to) const {
    std::memcpy(to, endBytes_.data(), endBytes_.size());
    return to + end_.size();
  }

  // A text that fits a piece, as every field does.
  void put(std::string_view text) { at_ = std::copy(text.begin(), text.end(), room(text.size())); }

  template <typename... Texts>
  void line(const Texts&... texts) {
    (put(std::string_view(texts)), ...);
    put(end_);
  }

  // Whether every piece so far was taken.
  bool good() const { return good_; }

  // Hands over the rest; whether every piece was taken.
  bool finish() {
    handOver();
    return good_;
  }

 private:
  void handOver() {
    if (good_ && at_ != buffer_.begin()) {
      good_ = sink_.write({buffer_.data(), static_cast<std::size_t>(at_ - buffer_.begin())});
    }
    at_ = buffer_.begin();
  }

  platform::TextSink& sink_;
  std::string_view end_;
  std::array<char, 2> endBytes_{};  // the line end, then a NUL after an LF
  std::array<char, kPieceSize> buffer_;
  char* at_ = buffer_.begin();
  bool good_ = true;
};

// Gathers the pieces into one string.
class StringSink final : public platform::TextSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  bool write(std::string_view piece) override {
    text_.append(piece);
    return true;
  }

 private:
  std::string& text_;
};

// The whole text of `text`, in memory.
inline std::string wholeText(platform::FileText& text) {
  std::string out;
  StringSink sink(out);
  text.writeTo(sink);
  return out;
}

}  // namespace tolvane
