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

namespace app {

namespace {
std::string reason(const std::string& path, int e) { return path + ": " + std::strerror(e); }
}  // namespace

namespace {

// Makes and removes a file in dir: the one honest test of "can write here".
std::string probeFolder(const std::string& dir) {
  std::string probe = (std::filesystem::path(dir) / ".scrutafasci-write-probe-XXXXXX").string();
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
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
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  std::string dir = p.parent_path().string();
  if (dir.empty()) dir = ".";
  if (stat(dir.c_str(), &st) != 0) return "folder " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + ": " + std::strerror(ENOTDIR);
  if (std::string why = probeFolder(dir); !why.empty()) return "folder " + dir + ": " + why;
  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  return "";
}

std::string folderWriteProblem(const std::string& dir) {
  namespace fs = std::filesystem;
  if (dir.empty()) return "no folder name";
  std::error_code ec;
  fs::create_directories(dir, ec);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    // The real cause: the first part of the path that is missing or no folder.
    fs::path part;
    for (const auto& piece : fs::path(dir)) {
      part /= piece;
      if (stat(part.string().c_str(), &st) != 0) return part.string() + ": " + std::strerror(errno);
      if (!S_ISDIR(st.st_mode)) return part.string() + ": " + std::strerror(ENOTDIR);
    }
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

void writeFileAtomically(const std::string& path, const std::string& text) {
  writeFileAtomically(path, [&text](FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); });
}

void writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write) {
  std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + reason(path, errno));
  errno = 0;
  bool ok = write(f) && !std::ferror(f);
  int e = errno ? errno : EIO;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    if (ok) e = errno;
    std::remove(tmp.c_str());
    throw std::runtime_error("cannot write " + reason(path, e));
  }
}

}  // namespace app
