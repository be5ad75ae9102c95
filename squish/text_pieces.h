#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace tolvane {

// How the lines of a written file end. Squish reads DOS text, CR LF, as
// tolvane writes it; the Unix port reads files turned to LF.
enum class LineEnd : bool { CrLf, Lf };

inline std::string_view lineEndText(LineEnd end) {
  return end == LineEnd::CrLf ? "\r\n" : "\n";
}

// How many bytes a file's text is handed over at a time.
inline constexpr std::size_t kPieceSize = 16384;

// A file's whole text, made in memory and handed over a piece at a time,
// the same bytes each time.
class TextFile final : public platform::FileText {
 public:
  explicit TextFile(std::string text) : text_(std::move(text)) {}

  bool writeTo(platform::TextSink& sink) override {
    for (std::size_t at = 0; at < text_.size(); at += kPieceSize) {
      if (!sink.write(std::string_view(text_).substr(at, kPieceSize))) {
        return false;
      }
    }
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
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
