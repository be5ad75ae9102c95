/*
 * Keeps the files behind one configuration and settles what becomes of each Include. The walk in
 * the header calls resolve, which asks load for the file and then tests it for a loop and against
 * the limits; open uses the same load for files named outside the includes. A first file must be
 * set before load runs, since load reads the first entry of files_. Files are matched by key, so
 * one file keeps one index however often it is named.
 */
#include "squishcfg/configuration.h"

#include <algorithm>
#include <utility>

namespace tolvane::squishcfg {
namespace {

Include::Kind kindOf(FoundFile::Kind found) {
  switch (found) {
    case FoundFile::Kind::Found:
      return Include::Kind::Read;
    case FoundFile::Kind::Missing:
      return Include::Kind::Missing;
    case FoundFile::Kind::Unreadable:
      return Include::Kind::Unreadable;
    case FoundFile::Kind::Planted:
      return Include::Kind::Planted;
    case FoundFile::Kind::TooLarge:
      return Include::Kind::TooLarge;
  }
  // Reached only by a value outside the enumerators; with no default above, a compiler can warn of
  // a Kind left out.
  return Include::Kind::Unreadable;
}

}  // namespace

void Configuration::viewFirst(std::string name, std::string key, std::string_view bytes) {
  bytes_ = bytes.size();
  files_.push_back({std::move(name), std::move(key), bytes, textEnd(bytes, port_), true});
}

void Configuration::holdFirst(std::string name, std::string key, std::string bytes) {
  // The bytes are stored first because viewFirst keeps only a view of them; held_ is a deque, so
  // adding later files does not move them.
  held_.push_back(std::move(bytes));
  viewFirst(std::move(name), std::move(key), held_.back());
}

const Include* Configuration::includeAt(std::size_t order) const {
  // Both follow Squish's order.
  const auto it = std::lower_bound(includes_.begin(), includes_.end(), order,
                                   [](const Include& i, std::size_t o) { return i.order < o; });
  // The search stops at the first Include at or after the order: with Includes at 3 and 7, asking
  // for 5 lands on 7, which must not be returned.
  return it != includes_.end() && it->order == order ? &*it : nullptr;
}

bool Configuration::wholeRead() const {
  return std::all_of(includes_.begin(), includes_.end(), [](const Include& i) {
    return i.kind == Include::Kind::Read || i.kind == Include::Kind::Loop ||
           i.kind == Include::Kind::Left;
  });
}

Opened Configuration::load(std::string_view name) {
  Opened opened;
  const NameParts parts = namePartsOf(name);
  if (!parts.lookedUp || lookup_ == nullptr) {
    opened.kind = Include::Kind::NotLookedUp;
    return opened;
  }
  if (files_[0].key.empty() && !std::exchange(firstKeyAsked_, true)) {
    // The first file's key, when none was given, as the lookup gives it
    // under its name: so that an Include of it is known as a loop.
    const NameParts own = namePartsOf(files_[0].name);
    // A limit of 0 bytes will do, as only the key is wanted, and a file refused for its size still
    // has one.
    files_[0].key = own.lookedUp ? lookup_->find(own.parts, false, 0).key : std::string();
  }
  FoundFile found = lookup_->find(parts.parts, port_ == Port::Dos, kMostFileBytes);
  opened.kind = kindOf(found.kind);
  opened.found = std::move(found.name);
  opened.why = std::move(found.why);
  if (opened.kind != Include::Kind::Read) {
    return opened;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].key == found.key) {
      opened.file = i;
      return opened;
    }
  }
  held_.push_back(std::move(found.bytes));
  const std::string_view bytes = held_.back();
  files_.push_back({opened.found, std::move(found.key), bytes, textEnd(bytes, port_), true});
  opened.file = files_.size() - 1;
  opened.added = true;
  return opened;
}

Configuration::Resolved Configuration::resolve(const Statement& statement, std::string_view name,
                                               bool left, const std::vector<std::size_t>& stack) {
  Include include;
  include.at = statement.at();
  include.order = statement.order;
  include.name = name;
  bool added = false;
  if (name.empty()) {
    include.kind = Include::Kind::Missing;
  } else if (left) {
    include.kind = Include::Kind::Left;
  } else if (pastLimits_) {
    include.kind = Include::Kind::TooMuch;
  } else {
    Opened opened = load(name);
    include.kind = opened.kind;
    include.file = opened.file;
    include.found = std::move(opened.found);
    include.why = std::move(opened.why);
    added = opened.added;
    if (include.kind == Include::Kind::Read) {
      const std::size_t size = files_[include.file].bytes.size();
      // The loop test comes first, so a loop uses up none of the limits. reads_ starts at 1 for
      // the first file: with includes alone, the 63rd one read still passes (63 + 1 is not above
      // 64), and the next sets pastLimits_, after which nothing more is looked up.
      if (std::find(stack.begin(), stack.end(), include.file) != stack.end()) {
        include.kind = Include::Kind::Loop;
      } else if (reads_ + 1 > kMostFiles || bytes_ + size > kMostBytesInAll) {
        include.kind = Include::Kind::TooMuch;
        pastLimits_ = true;
      } else {
        ++reads_;
        bytes_ += size;
      }
    }
  }
  includes_.push_back(std::move(include));
  // The reference holds only until the next Include is added, so the caller must take what it
  // needs before it walks into the file.
  return {includes_.back(), added};
}

Opened Configuration::open(std::string_view name) {
  if (pastLimits_ || reads_ >= kMostFiles) {
    Opened opened;
    opened.kind = Include::Kind::TooMuch;
    return opened;
  }
  Opened opened = load(name);
  // A file loaded earlier costs nothing more here, unlike an Include, which is counted at each
  // reading.
  if (opened.added) {
    ++reads_;
    bytes_ += files_[opened.file].bytes.size();
  }
  return opened;
}

}  // namespace tolvane::squishcfg
