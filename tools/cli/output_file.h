// Output files that appear whole or not at all: written to a temporary file
// beside the target and renamed into place when complete.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace inkband::cli {

struct OutputFile {
  std::string path;      // the target
  std::string tempPath;  // where it is written until Commit
  FILE *file = nullptr;

  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile();  // an uncommitted file is removed
};

// Opens a temporary file in the target's directory. "-" writes to standard
// output directly.
bool OpenOutput(const std::string &path, OutputFile *output, std::string *error);

bool WriteOutput(OutputFile *output, std::span<const uint8_t> bytes);

// Closes the file and renames it to its target.
bool CommitOutput(OutputFile *output, std::string *error);

// Writes `bytes` as the whole file `path`.
bool WriteWholeFile(const std::string &path, std::span<const uint8_t> bytes, std::string *error);

}  // namespace inkband::cli
