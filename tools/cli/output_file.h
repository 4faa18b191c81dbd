// Where a printer stream goes: a regular file (or a new path) appears whole
// or not at all, through a temporary file beside it renamed into place; a
// device, a FIFO or standard output is written in place, page by page.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace inkband::cli {

struct OutputFile {
  std::string path;        // as given; "-" is standard output
  std::string targetPath;  // `path` with its symbolic links followed; the file replaced
  std::string tempPath;    // where a replaced file is written until Commit; empty: in place
  FILE *file = nullptr;

  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile();  // an uncommitted temporary file is removed
};

// Opens the output. A regular file or a path that does not exist yet (also
// behind symbolic links, which stay links) gets a temporary file in the
// target's directory; anything else, such as a device or a FIFO, is opened
// for writing as it is. "-" writes to standard output.
bool OpenOutput(const std::string &path, OutputFile *output, std::string *error);

// True when bytes reach the target as they are written, so that a failure
// in mid-job leaves what was written there (standard output, devices,
// FIFOs); false when nothing appears before Commit.
bool WritesInPlace(const OutputFile &output);

// Writes bytes; false, with the cause in *error, when they cannot be written.
bool WriteOutput(OutputFile *output, std::span<const uint8_t> bytes, std::string *error);

// Hands buffered bytes to the target (in-place outputs, at a page end).
bool FlushOutput(OutputFile *output, std::string *error);

// Flushes and closes the file and renames a temporary file to its target.
bool CommitOutput(OutputFile *output, std::string *error);

// Writes `bytes` as the whole file `path`.
bool WriteWholeFile(const std::string &path, std::span<const uint8_t> bytes, std::string *error);

}  // namespace inkband::cli
