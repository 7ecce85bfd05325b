/*
 * Checks output paths before a run, then writes each file through a ".part" file beside it that is
 * renamed over the target. fileWriteProblem and folderWriteProblem stat the path and its folder,
 * then create and remove a real temporary file with probeFolder, and return "" or the system's
 * reason. OutputFile opens PATH.part when constructed and keeps the first errno in error_ across
 * write, failed and finish. finish closes the file, renames it and throws on any failure, and the
 * destructor removes the part file when finish was never reached. writeFileAtomically wraps one
 * OutputFile, either for a whole string or for a callback that prints to the stream.
 */
#include "emulator/app/outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace app {

namespace {
// Builds the "PATH: message" text used in the exception that finish throws.
std::string reason(const std::string& path, int e) { return path + ": " + std::strerror(e); }
}  // namespace

namespace {

// Makes and removes a file in dir: the one honest test of "can write here".
std::string probeFolder(const std::string& dir) {
  // mkstemp replaces the six trailing X's with a unique suffix, so the probe never takes the name
  // of an existing file.
  std::string probe = (std::filesystem::path(dir) / ".scrutafasci-write-probe-XXXXXX").string();
  // mkstemp rewrites its argument in place, so it is given its own writable, NUL-terminated
  // buffer.
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  // mkstemp's errno says why the folder takes no new file, such as denied permission or a
  // read-only file system.
  if (fd < 0) return std::strerror(errno);
  close(fd);
  unlink(name.data());
  return "";
}

}  // namespace

std::string fileWriteProblem(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return "no file name";
  fs::path p(path);
  struct stat st {};
  // A path naming an existing folder is refused before its parent is examined.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  std::string dir = p.parent_path().string();
  // A bare name such as "out.json" has no parent part, so it is checked against the current
  // folder.
  if (dir.empty()) dir = ".";
  if (stat(dir.c_str(), &st) != 0) return "folder " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + ": " + std::strerror(ENOTDIR);
  if (std::string why = probeFolder(dir); !why.empty()) return "folder " + dir + ": " + why;
  // An existing target must also pass W_OK; a missing one needs only the folder checks above.
  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  return "";
}

std::string folderWriteProblem(const std::string& dir) {
  namespace fs = std::filesystem;
  if (dir.empty()) return "no folder name";
  std::error_code ec;
  // The error is kept in ec rather than returned, because the stat below decides, and an existing
  // folder is not a failure.
  fs::create_directories(dir, ec);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    // The real cause: the first part of the path that is missing or no folder.
    fs::path part;
    // Walks the growing prefixes: for "/a/b/c" where "/a/b" is a file, the result names "/a/b"
    // with ENOTDIR's message.
    for (const auto& piece : fs::path(dir)) {
      part /= piece;
      if (stat(part.string().c_str(), &st) != 0) return part.string() + ": " + std::strerror(errno);
      if (!S_ISDIR(st.st_mode)) return part.string() + ": " + std::strerror(ENOTDIR);
    }
    // Every prefix is a folder but the whole path still does not stat, so create_directories'
    // error is used, or ENOENT when it had none.
    return ec ? ec.message() : std::string(std::strerror(ENOENT));
  }
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  return probeFolder(dir);
}


std::string whyNotWritable(const std::string& path) {
  if (path.empty()) return "an empty file name";
  std::string why = fileWriteProblem(path);
  return why.empty() ? why : path + ": " + why;
}

// If fopen fails, error_ holds errno (EIO when errno is 0), every write returns false, and finish
// throws.
OutputFile::OutputFile(std::string path) : path_(std::move(path)), part_(path_ + ".part") {
  file_ = std::fopen(part_.c_str(), "wb");
  if (!file_) error_ = errno ? errno : EIO;
}

OutputFile::~OutputFile() {
  // An object dropped without finish, for example during an exception, removes its part file and
  // leaves PATH unchanged.
  if (!finished_) discard();
}

bool OutputFile::write(const char* data, size_t size) {
  if (error_ || !file_) return false;
  // errno is cleared so that failed sees only this fwrite's error; a short write that leaves errno
  // at 0 is recorded as EIO.
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) failed(errno);
  return !error_;
}

void OutputFile::failed(int error) {
  // Only the first failure is kept, so finish reports the original cause.
  if (!error_) error_ = error ? error : EIO;
}

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::remove(part_.c_str());
}

void OutputFile::finish() {
  // finished_ is set before any throw, so a second call returns at once and the destructor does
  // not discard again.
  if (finished_) return;
  finished_ = true;
  // ferror catches failures that a printing writer hit on stream() without calling failed.
  if (file_ && std::ferror(file_)) failed(EIO);
  if (file_) {
    errno = 0;
    // fclose flushes buffered data, so a full disk may first show up here.
    if (std::fclose(file_) != 0) failed(errno);
    file_ = nullptr;
  }
  // The rename runs only when nothing failed, and it replaces PATH in one step.
  if (!error_ && std::rename(part_.c_str(), path_.c_str()) != 0) failed(errno);
  if (error_) {
    std::remove(part_.c_str());
    throw std::runtime_error("cannot write " + reason(path_, error_));
  }
}

void writeFileAtomically(const std::string& path, const std::string& text) {
  OutputFile out(path);
  // The result is ignored because a failed write stays in error_ and finish throws it.
  out.write(text);
  out.finish();
}

void writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write) {
  OutputFile out(path);
  if (out.stream()) {
    errno = 0;
    // A writer that returns false while errno is 0 still counts as a failure, recorded as EIO.
    if (!write(out.stream())) out.failed(errno);
  }
  out.finish();
}

}  // namespace app
