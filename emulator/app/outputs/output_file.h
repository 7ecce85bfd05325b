// Files the commands write (report, channel lists, spectrum CSV, plots): checked
// before anything runs, written beside and renamed over, so no half-written file is left.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace app {

// The one check of an output path, made before anything runs. "" when a file can be
// written at path (its folder exists and takes a new file, path is no folder and, when
// it exists, may be written); otherwise why not, with the system's words.
std::string fileWriteProblem(const std::string& path);
// The same, naming the path: "PATH: why".
std::string whyNotWritable(const std::string& path);
// "" when dir exists or can be made and takes a new file; otherwise why not.
std::string folderWriteProblem(const std::string& dir);

// A file written beside its place (PATH.part) and renamed over PATH by commit(), so
// that no half-written file is ever at PATH. One not committed is removed.
class FileBeside {
public:
  explicit FileBeside(const std::string& path);   // makes PATH.part; a failure waits for commit()
  ~FileBeside();
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  FILE* file() const { return file_; }   // null when PATH.part could not be made
  // Notes a failed write (errno, else EIO); commit() reports the first failure.
  void failed();
  bool ok() const { return error_ == 0; }
  // Closes and renames over PATH; after any failure removes PATH.part and throws
  // std::runtime_error("cannot write PATH: the system's words").
  void commit();

private:
  std::string path_, part_;
  FILE* file_ = nullptr;
  int error_ = 0;   // errno of the first failure
};

// Writes text to path + ".part", then renames it over path. Throws std::runtime_error.
void writeFileAtomically(const std::string& path, const std::string& text);
// The same with the text streamed by write, which returns false when a write failed.
void writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write);

}  // namespace app
