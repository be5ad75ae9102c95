/*
 * Turns DOS paths into Unix ones by folder pairs. readPathMap checks a FROM=TO word and ends both
 * folders with their separator, a form UnixPaths::map relies on when it swaps one prefix for the
 * other. A DOS path that no FROM covers is noted in uncovered_ and goes through asThePortTurns
 * instead.
 */
#include "squish/unix_paths.h"

#include <algorithm>

#include "squishcfg/squish_text.h"

namespace tolvane {
namespace {

bool startsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         squishcfg::sameLetters(text.substr(0, prefix.size()), prefix);
}

std::string slashed(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

std::string asThePortTurns(std::string_view path) {
  return slashed(squishcfg::hasDrive(path) ? path.substr(2) : path);
}

std::optional<PathMap> readPathMap(std::string_view word, std::string& why) {
  // The first "=" splits the word, so TO may hold more of them; an empty TO fails the "/" check
  // below.
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    why = "--unix takes FROM=TO, a DOS folder and the Unix folder it becomes";
    return std::nullopt;
  }
  PathMap map{std::string(word.substr(0, equals)), std::string(word.substr(equals + 1))};
  if (!map.to.starts_with('/')) {
    why = "--unix " + std::string(word) + ": TO must start with /";
    return std::nullopt;
  }
  if (map.to.find_first_of(" \t;") != std::string::npos) {
    why = "--unix " + std::string(word) +
          ": TO holds a blank, tab or ;, which Squish does not "
          "read as one path";
    return std::nullopt;
  }
  // With its closing backslash, C:\FD cannot match inside C:\FDX\A.
  if (!map.from.ends_with('\\')) {
    map.from += '\\';
  }
  if (!map.to.ends_with('/')) {
    map.to += '/';
  }
  return map;
}

bool isDosPath(std::string_view path) {
  return !path.starts_with('/') &&
         (squishcfg::hasDrive(path) || path.find('\\') != std::string_view::npos);
}

std::string UnixPaths::map(std::string_view path) {
  if (!isDosPath(path)) {
    return std::string(path);
  }
  const PathMap* best = nullptr;
  for (const PathMap& map : maps_) {
    // A FROM matches the path, or the path with the backslash that ends the
    // folder it names (C:\FD for C:\FD\).
    const bool whole =
        startsWithFolded(std::string(path) + "\\", map.from) && path.size() + 1 == map.from.size();
    // The longest FROM wins whatever the order of the maps; of equal lengths the first stays.
    if ((startsWithFolded(path, map.from) || whole) &&
        (best == nullptr || map.from.size() > best->from.size())) {
      best = &map;
    }
  }
  if (best != nullptr) {
    // A whole match is one byte shorter than FROM, where substr would throw.
    const std::string_view rest =
        path.size() >= best->from.size() ? path.substr(best->from.size()) : std::string_view();
    std::string out = best->to + slashed(rest);
    if (rest.empty() && !path.ends_with('\\')) {
      out.pop_back();  // the folder itself, as the DOS path named it
    }
    return out;
  }
  // Compared byte for byte, so spellings that differ in case are each kept.
  if (std::find(uncovered_.begin(), uncovered_.end(), path) == uncovered_.end()) {
    uncovered_.emplace_back(path);
  }
  return asThePortTurns(path);
}

}  // namespace tolvane
