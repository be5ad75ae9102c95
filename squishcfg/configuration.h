#pragma once

// The files of one Squish configuration as Squish reads them: SQUISH.CFG
// (or the file given), each file it includes read at its Include, as if
// its lines stood there, and the files it opens by name (the routing file,
// the Compress file). Included files are looked up beside the first one,
// each read once within the limits of files.h, and one that is already
// being read is not read again (Squish would recurse until it crashed).
//
// The walk hands each statement to the program that reads the
// configuration, which decides what it makes of it; the walk itself keeps
// what becomes of each Include and where the Secure statements stand.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "squishcfg/files.h"
#include "squishcfg/squish_text.h"

namespace tolvane::squishcfg {

// Where a statement stands: a file of the configuration (0 the first) and a
// line of it, from 1.
struct Position {
  std::size_t file = 0;
  std::size_t line = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

struct File {
  std::string name;         // as messages name it
  std::string key;          // the same for one file however it was named
  std::string_view bytes;   // the whole file, held here or by the caller
  std::size_t textEnd = 0;  // where the port stops reading it (a Ctrl-Z on DOS)
  bool walked = true;       // whether its statements are read (the reader's choice)

  std::string_view text() const { return bytes.substr(0, textEnd); }
};

// What became of an Include, in Squish's order.
struct Include {
  enum class Kind : std::uint8_t {
    Read,
    Left,         // the reader leaves the file out (tolvane-nodes: the NODES.CFG it replaces)
    NotLookedUp,  // it names a drive or starts at the root; or no lookup is given
    Missing,      // no such file, or no name at all
    Unreadable,
    Planted,   // another user may have put it there
    TooLarge,  // more than kMostFileBytes
    Loop,      // already being read
    TooMuch,   // past kMostFiles or kMostBytesInAll
  };
  Position at;
  std::size_t order = 0;  // the Include statement's
  std::string_view name;  // as written, a view of the including file
  Kind kind = Kind::Read;
  std::size_t file = 0;  // Read, Loop: the file
  std::string found;     // the name the lookup gives it, when it found one
  std::string why;       // Unreadable, Planted: the reason
};

// One statement as Squish reads it, handed to the reader during a walk.
struct Statement {
  std::size_t file = 0;
  std::size_t order = 0;  // its place among all statements of the walk, from 0
  const Line& line;
  Read read;
  std::string_view keyword;  // its first word, or empty
  Words rest;                // the words after the keyword

  Position at() const { return {file, line.number}; }
  bool is(std::string_view k) const { return sameLetters(keyword, k); }
};

// A file Squish opens by name outside the includes, as found.
struct Opened {
  Include::Kind kind = Include::Kind::Missing;  // Read when it could be read
  std::size_t file = 0;                         // Read: the file
  bool added = false;                           // Read: first read here
  std::string found;
  std::string why;
};

class Configuration {
 public:
  // `lookup` finds the files beside the first one; none: no other file is
  // read.
  Configuration(Port port, const FileLookup* lookup) : port_(port), lookup_(lookup) {}
  Configuration(Configuration&&) = default;
  Configuration& operator=(Configuration&&) = default;
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // The first file: `bytes` viewed, which must outlive the configuration,
  // or held here. Without a key, the lookup is asked for it under `name`
  // once an included file is found.
  void viewFirst(std::string name, std::string key, std::string_view bytes);
  void holdFirst(std::string name, std::string key, std::string bytes);

  Port port() const { return port_; }
  const std::deque<File>& files() const { return files_; }
  const std::vector<Include>& includes() const { return includes_; }
  // Where the Secure statements stand, in Squish's order.
  const std::vector<Position>& secures() const { return secures_; }
  // The Include that the statement of `order` is, if any.
  const Include* includeAt(std::size_t order) const;
  // Whether every Include was followed (or left out), so that what is
  // missing from the configuration is missing.
  bool wholeRead() const;

  // Reads the configuration once, from the first file, following each
  // Include. `reader` gives:
  //   bool loaded(std::size_t file): a file was read in (the first one too);
  //     whether its statements are to be walked
  //   bool leaves(std::string_view name): whether an Include of `name` is
  //     left out
  //   bool looksAt(char first): whether the reader wants the statements of
  //     a line that starts with `first` (the walk itself looks at every
  //     Include and Secure, and at every line read more than once)
  //   void statement(const Statement&)
  template <typename Reader>
  void read(Reader& reader);

  // Walks the statements again in the same order, into the files that the
  // first walk read: each(const Statement&). Every line is looked at.
  template <typename Each>
  void walkAgain(Each&& each) const;

  // Opens a file Squish opens by name (the routing file, the Compress
  // file), within the limits; a file already read is not read again.
  Opened open(std::string_view name);

 private:
  struct Walk {
    std::vector<std::size_t> stack;
    std::size_t order = 0;
  };
  // Whether a line that starts with `first` may hold an Include or a
  // Secure, which the walk reads whatever the reader wants.
  static bool walkLooksAt(char first) {
    return first == 'I' || first == 'i' || first == 'S' || first == 's' || isSeparator(first);
  }

  template <typename Reader>
  void readFile(std::size_t file, Walk& walk, Reader& reader);
  template <typename Each>
  void walkFile(std::size_t file, Walk& walk, Each& each) const;
  static Statement statementOf(std::size_t file, const Line& line, const Read& read, Walk& walk);

  // The Include `statement` stands for, resolved: the file read, or why
  // not; `added` when the file was read in for it.
  struct Resolved {
    const Include& include;
    bool added;
  };
  Resolved resolve(const Statement& statement, std::string_view name, bool left,
                   const std::vector<std::size_t>& stack);
  // Loads the file named `name`: its index, or why none.
  Opened load(std::string_view name);

  Port port_;
  const FileLookup* lookup_;
  std::deque<File> files_;
  std::deque<std::string> held_;  // the bytes of the files read here
  std::vector<Include> includes_;
  std::vector<Position> secures_;
  std::size_t reads_ = 1;  // files read in, each Include once more
  std::size_t bytes_ = 0;  // their bytes
  bool pastLimits_ = false;
  bool firstKeyAsked_ = false;
};

inline Statement Configuration::statementOf(std::size_t file, const Line& line, const Read& read,
                                            Walk& walk) {
  Statement s{file, walk.order++, line, read, {}, Words(read.text)};
  s.keyword = s.rest.next();
  return s;
}

template <typename Reader>
void Configuration::read(Reader& reader) {
  if (files_.empty()) {
    return;
  }
  files_[0].walked = reader.loaded(std::size_t{0});
  Walk walk;
  readFile(0, walk, reader);
}

template <typename Reader>
void Configuration::readFile(std::size_t file, Walk& walk, Reader& reader) {
  if (!files_[file].walked) {
    return;
  }
  walk.stack.push_back(file);
  forEachLine(files_[file].text(), [&](const Line& line) {
    // A line of one read that neither the reader nor the walk looks at is
    // passed over at its first byte; it still counts in the order.
    const char first = line.bytes.empty() ? '\n' : line.bytes[0];
    if (!reader.looksAt(first) && !walkLooksAt(first) &&
        (line.bytes.size() < kReadBytes - 1 || !readsMoreThanOnce(line, port_))) {
      ++walk.order;
      return;
    }
    forEachRead(line, port_, [&](const Read& read) {
      const Statement s = statementOf(file, line, read, walk);
      if (s.is("Secure")) {
        secures_.push_back(s.at());
      }
      if (reader.looksAt(read.text.empty() ? '\n' : read.text[0])) {
        reader.statement(s);
      }
      if (s.is("Include")) {
        Words rest = s.rest;
        const std::string_view name = rest.next();
        const Resolved resolved =
            resolve(s, name, !name.empty() && reader.leaves(name), walk.stack);
        const std::size_t into = resolved.include.file;
        if (resolved.added) {
          files_[into].walked = reader.loaded(into);
        }
        if (resolved.include.kind == Include::Kind::Read) {
          readFile(into, walk, reader);
        }
      }
    });
  });
  walk.stack.pop_back();
}

template <typename Each>
void Configuration::walkAgain(Each&& each) const {
  if (files_.empty()) {
    return;
  }
  Walk walk;
  walkFile(0, walk, each);
}

template <typename Each>
void Configuration::walkFile(std::size_t file, Walk& walk, Each& each) const {
  if (!files_[file].walked) {
    return;
  }
  forEachLine(files_[file].text(), [&](const Line& line) {
    forEachRead(line, port_, [&](const Read& read) {
      const Statement s = statementOf(file, line, read, walk);
      each(s);
      if (s.is("Include")) {
        const Include* include = includeAt(s.order);
        if (include != nullptr && include->kind == Include::Kind::Read) {
          walkFile(include->file, walk, each);
        }
      }
    });
  });
}

}  // namespace tolvane::squishcfg
