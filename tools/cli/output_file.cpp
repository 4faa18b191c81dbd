// Temporary output files renamed into place.
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace inkband::cli {

namespace {

bool IsStandardOutput(const OutputFile &output) { return output.path == "-"; }

}  // namespace

OutputFile::~OutputFile() {
  if (file != nullptr && !IsStandardOutput(*this)) {
    std::fclose(file);
    std::error_code ignored;
    std::filesystem::remove(tempPath, ignored);
  }
}

bool OpenOutput(const std::string &path, OutputFile *output, std::string *error) {
  output->path = path;
  if (IsStandardOutput(*output)) {
    output->file = stdout;
    return true;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    output->tempPath = path + ".tmp" + std::to_string(random() % 1000000);
    std::error_code ignored;
    if (std::filesystem::exists(output->tempPath, ignored)) continue;
    output->file = std::fopen(output->tempPath.c_str(), "wb");
    if (output->file != nullptr) return true;
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  *error = "cannot find a free temporary file name beside it";
  return false;
}

bool WriteOutput(OutputFile *output, std::span<const uint8_t> bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), output->file) == bytes.size();
}

bool CommitOutput(OutputFile *output, std::string *error) {
  if (IsStandardOutput(*output)) {
    output->file = nullptr;
    if (std::fflush(stdout) != 0) {
      *error = std::string("cannot write: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const bool closed = std::fclose(output->file) == 0;
  output->file = nullptr;
  std::error_code code;
  if (closed) std::filesystem::rename(output->tempPath, output->path, code);
  if (!closed || code) {
    *error = "cannot write: " + (closed ? code.message() : std::string(std::strerror(errno)));
    std::filesystem::remove(output->tempPath, code);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string &path, std::span<const uint8_t> bytes, std::string *error) {
  OutputFile output;
  if (!OpenOutput(path, &output, error)) return false;
  if (!WriteOutput(&output, bytes)) {
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  return CommitOutput(&output, error);
}

}  // namespace inkband::cli
