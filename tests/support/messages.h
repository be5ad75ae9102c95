#pragma once

// What the programs write to their streams, as the tests expect it: each
// message spelled once here and filled in by its parts, for every test file.

#include <cstddef>
#include <string>

namespace support {

// ---- tolvane ------------------------------------------------------------------

// The usage line, on standard output.
std::string usage(const std::string& argv0);

// The two lines of the input open failure, naming the file as built from FE.
std::string cannotOpen(const std::string& argv0, const std::string& fileName);

std::string cannotWrite(const std::string& argv0);

// What the assertion stop writes when the numbered check of `line` fails.
std::string assertionStop(int line);

// The line of a refusal, and what it says of the three things refused: an
// AKA table cut short, an area of a Type without a keyword, an exported area
// on an AKA the table does not hold. Areas are counted from 1.
std::string refusal(const std::string& argv0, const std::string& what);
std::string cutAkaTable(std::size_t held, std::size_t length);
std::string areaOfType(std::size_t area, const std::string& tag, unsigned type);
std::string areaOnAka(std::size_t area, const std::string& tag, unsigned aka, std::size_t held);
// A header field, or an AKA's domain, that holds a byte ending a line.
std::string breaksLine(const std::string& field);

// ---- the companions ---------------------------------------------------------------

// "tolvane-show (tolvane) 1.0.0": the line of --version of `program`.
std::string versionLine(const std::string& program);

namespace show {

// The first line of what tolvane-show prints of `file`.
std::string title(const std::string& file);
std::string usage();
// A command line it cannot take: why, then the usage.
std::string usageError(const std::string& why);
std::string cannotOpen(const std::string& file);
// A check that stops the load: the error line, and the last line shown.
std::string stopped(const std::string& file, const std::string& words, int check);
std::string stopNote(int check);

}  // namespace show

namespace check {

std::string usage();
std::string usageError(const std::string& why);
std::string cannotRead(const std::string& file, const std::string& why);
// The last line of the report.
std::string summary(const std::string& file, int errors, int warnings, int notes);
// The notes on echo areas without links and on the Routing statement.
std::string linklessAreas(int areas);
std::string noRouting();

}  // namespace check

}  // namespace support
