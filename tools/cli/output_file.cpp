// Output targets: temporary files renamed into place, or devices, FIFOs and
// standard output written in place.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace inkband::cli {

namespace {

namespace fs = std::filesystem;

// Symbolic links followed before the path is taken as looping.
constexpr int kMaxLinks = 40;

// Sends output either straight to its target (standard output, devices, FIFOs) or to a temporary
// file beside the target, found with its symbolic links followed, which CommitOutput then renames
// over the target. An OutputFile carries the state between calls: the open FILE, and tempPath,
// whose emptiness marks in-place writing. Calls go OpenOutput, then WriteOutput and FlushOutput
// any number of times, then CommitOutput. An OutputFile destroyed without a commit closes its file
// and removes its temporary file. Standard output is flushed, never closed.
bool IsStandardOutput(const OutputFile &output) { return output.path == "-"; }

bool Fail(std::string *error, const std::string &cause) {
  *error = cause;
  return false;
}

// The message reads errno when it is called, so it must be built before another call changes
// errno; this is why the cause is taken before close() further down.
std::string WriteFailure() { return std::string("cannot write: ") + std::strerror(errno); }

// The path that `path` names once its symbolic links are followed; the last
// one may point at a path that does not exist yet.
bool FollowLinks(const std::string &path, std::string *target, std::string *error) {
  fs::path current = path;
  // The loop runs kMaxLinks + 1 times. A chain of 40 links is followed to its end; a 41st link in
  // a row fails.
  for (int link = 0; link <= kMaxLinks; ++link) {
    std::error_code code;
    // symlink_status does not follow the link, and its error code is ignored. A path that does not
    // exist has no symlink status, so it is returned as the target, which is how a new file, or a
    // dangling link's destination, is allowed.
    if (!fs::is_symlink(fs::symlink_status(current, code))) {
      *target = current.string();
      return true;
    }
    const fs::path next = fs::read_symlink(current, code);
    if (code) return Fail(error, "cannot follow the symbolic link: " + code.message());
    // A relative link is resolved against the directory that holds the link, not against the
    // current directory.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return Fail(error,
              "cannot follow the symbolic link: more than " + std::to_string(kMaxLinks) + " links in a row");
}

}  // namespace

OutputFile::~OutputFile() {
  // After a successful CommitOutput the file is null, so nothing is closed or removed here.
  if (file == nullptr || IsStandardOutput(*this)) return;
  std::fclose(file);
  if (!tempPath.empty()) {
    std::error_code ignored;
    fs::remove(tempPath, ignored);
  }
}

bool OpenOutput(const std::string &path, OutputFile *output, std::string *error) {
  output->path = path;
  if (IsStandardOutput(*output)) {
    output->file = stdout;
    return true;
  }
  if (!FollowLinks(path, &output->targetPath, error)) return false;
  struct stat target = {};
  // stat follows links, but targetPath is already resolved, so this describes the file that will
  // be replaced.
  const bool exists = ::stat(output->targetPath.c_str(), &target) == 0;
  // ENOENT means the target is simply new; any other stat failure stops the open.
  if (!exists && errno != ENOENT) return Fail(error, std::string("cannot write: ") + std::strerror(errno));
  if (exists && S_ISDIR(target.st_mode)) return Fail(error, "cannot write: it is a directory");
  if (exists && !S_ISREG(target.st_mode)) {
    // A device or a FIFO: replacing it would take it away from the machine.
    output->file = std::fopen(output->targetPath.c_str(), "wb");
    if (output->file == nullptr) return Fail(error, WriteFailure());
    return true;
  }
  std::random_device random;
  // Up to 16 random names are tried, such as "out.prn.tmp4217", each with a suffix from 0 to
  // 999999.
  for (int attempt = 0; attempt < 16; ++attempt) {
    output->tempPath = output->targetPath + ".tmp" + std::to_string(random() % 1000000);
    // O_EXCL: never write through a name someone else made meanwhile.
    const int descriptor = ::open(output->tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name that is already taken is skipped, and the next attempt tries another one.
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor < 0) {
      output->tempPath.clear();
      return Fail(error, WriteFailure());
    }
    // A replaced file keeps its permissions.
    if (exists) (void)::fchmod(descriptor, target.st_mode & 07777);
    output->file = ::fdopen(descriptor, "wb");
    if (output->file != nullptr) return true;
    // If fdopen fails, the descriptor is closed and the empty temporary file removed, so nothing
    // is left beside the target.
    const std::string cause = WriteFailure();
    ::close(descriptor);
    std::error_code ignored;
    fs::remove(output->tempPath, ignored);
    output->tempPath.clear();
    return Fail(error, cause);
  }
  output->tempPath.clear();
  return Fail(error, "cannot find a free temporary file name beside it");
}

bool WritesInPlace(const OutputFile &output) { return output.tempPath.empty(); }

bool WriteOutput(OutputFile *output, std::span<const uint8_t> bytes, std::string *error) {
  // An empty span succeeds without writing. A short write counts as a failure.
  if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), output->file) == bytes.size()) return true;
  return Fail(error, WriteFailure());
}

bool FlushOutput(OutputFile *output, std::string *error) {
  if (std::fflush(output->file) == 0) return true;
  return Fail(error, WriteFailure());
}

bool CommitOutput(OutputFile *output, std::string *error) {
  if (IsStandardOutput(*output)) {
    output->file = nullptr;
    // Standard output is only flushed. Setting file to null marks the output as committed.
    return std::fflush(stdout) == 0 || Fail(error, WriteFailure());
  }
  // fclose flushes what is still buffered, so a late write error shows up here. Its message is
  // taken at once, before later calls change errno.
  const bool closed = std::fclose(output->file) == 0;
  const std::string closeFailure = closed ? "" : WriteFailure();
  output->file = nullptr;
  // An in-place output has no rename step; its result is the close result alone.
  if (WritesInPlace(*output)) return closed || Fail(error, closeFailure);
  std::error_code code;
  // The rename happens only after a clean close. If either step fails, the temporary file is
  // removed and the target keeps its old contents.
  if (closed) fs::rename(output->tempPath, output->targetPath, code);
  std::error_code ignored;
  if (!closed || code) fs::remove(output->tempPath, ignored);
  if (!closed) return Fail(error, closeFailure);
  if (code) return Fail(error, "cannot write: " + code.message());
  return true;
}

// The calls short-circuit: a failed open or write skips the commit, and the destructor then
// removes the temporary file.
bool WriteWholeFile(const std::string &path, std::span<const uint8_t> bytes, std::string *error) {
  OutputFile output;
  return OpenOutput(path, &output, error) && WriteOutput(&output, bytes, error) &&
         CommitOutput(&output, error);
}

}  // namespace inkband::cli
