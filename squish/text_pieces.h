#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace tolvane {

// Copies `text` to `to`, which has room for it, and returns its end.
inline char* putText(char* to, std::string_view text) {
  if (!text.empty()) {  // an empty view may hold no pointer, which memcpy must not take
    std::memcpy(to, text.data(), text.size());
  }
  return to + text.size();
}

// How the lines of a written file end. Squish reads DOS text, CR LF, as
// tolvane writes it; the Unix port reads files turned to LF.
enum class LineEnd : bool { CrLf, Lf };

inline std::string_view lineEndText(LineEnd end) {
  return end == LineEnd::CrLf ? "\r\n" : "\n";
}

// How many bytes a file's text is handed over at a time.
inline constexpr std::size_t kPieceSize = 16384;

// Hands `text` to `sink` a piece at a time; false at the first piece the
// sink refuses.
inline bool writePieces(platform::TextSink& sink, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += kPieceSize) {
    if (!sink.write(text.substr(at, kPieceSize))) {
      return false;
    }
  }
  return true;
}

// A file's whole text, made in memory and handed over a piece at a time,
// the same bytes each time.
class TextFile final : public platform::FileText {
 public:
  explicit TextFile(std::string text) : text_(std::move(text)) {}

  bool writeTo(platform::TextSink& sink) override { return writePieces(sink, text_); }

 private:
  std::string text_;
};

// A text made in memory a piece at a time, each put straight at its end in
// room that is not cleared first (a std::string clears what it is made
// longer by). Room for the whole text is best reserved at once: the text is
// copied only when a piece would not fit.
class TextBuilder {
 public:
  void reserve(std::size_t bytes) {
    if (bytes > capacity_) {
      regrow(bytes);
    }
  }
  // Room for at most `most` bytes more at the text's end, where the caller
  // puts them; `extend` then takes the text to the end of what was put.
  char* room(std::size_t most) {
    if (capacity_ - size_ < most) {
      regrow(std::max(size_ + most, 2 * capacity_));
    }
    return bytes_.get() + size_;
  }
  void extend(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
  TextBuilder& append(std::string_view piece) {
    putText(room(piece.size()), piece);
    size_ += piece.size();
    return *this;
  }
  std::size_t size() const { return size_; }
  std::string_view text() const { return {bytes_.get(), size_}; }

 private:
  void regrow(std::size_t capacity) {
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) {
      std::memcpy(bytes.get(), bytes_.get(), size_);
    }
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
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
