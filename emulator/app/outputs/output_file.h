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

// Writes text to path + ".part", then renames it over path. Throws std::runtime_error.
void writeFileAtomically(const std::string& path, const std::string& text);
// The same with the text streamed by write, which returns false when a write failed.
void writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write);

}  // namespace app
