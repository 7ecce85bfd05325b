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

// A file written beside (PATH.part) while its text comes, renamed over PATH by finish():
// a run cut short leaves PATH as it was. The first failure is kept and reported by
// finish(); a file never finished is removed.
class OutputFile {
public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends; false once any write has failed (later writes do nothing).
  bool write(const char* data, size_t size);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // The open stream for writers that print, or nullptr when it could not be opened.
  FILE* stream() { return file_; }
  // A failure seen by a writer that used stream() (errno, or EIO when it has none).
  void failed(int error);
  // Closes and renames over the path. Throws std::runtime_error "cannot write PATH: why".
  void finish();

private:
  void discard();

  std::string path_, part_;
  FILE* file_ = nullptr;
  int error_ = 0;   // errno of the first failure
  bool finished_ = false;
};

// Writes text to path + ".part", then renames it over path. Throws std::runtime_error.
void writeFileAtomically(const std::string& path, const std::string& text);
// The same with the text streamed by write, which returns false when a write failed.
void writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write);

}  // namespace app
