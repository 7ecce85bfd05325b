// The one check of an output path, made before anything runs, and the one way a file
// is written: beside it, put in place only when whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/emu_process.h"
#include "emulator/app/outputs/output_file.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(OutputFile, UnwritablePathsNameTheSystemsReason) {
  std::string dir = apptest::makeTempDir("output_file");
  std::string file = dir + "/plain";
  apptest::writeFile(file, "x");
  EXPECT_EQ(app::fileWriteProblem(dir + "/r.json"), "");
  EXPECT_EQ(app::folderWriteProblem(dir + "/new/shots"), "");
  struct stat st {};
  EXPECT_EQ(stat((dir + "/new/shots").c_str(), &st), 0) << "the folder is made";
  EXPECT_TRUE(has(app::fileWriteProblem(dir + "/missing/r.json"), "No such file or directory"));
  EXPECT_TRUE(has(app::fileWriteProblem(file + "/r.json"), "Not a directory"));
  EXPECT_TRUE(has(app::fileWriteProblem(dir), "folder"));
  EXPECT_TRUE(has(app::folderWriteProblem(file + "/shots"), "Not a directory"));
  EXPECT_TRUE(has(app::folderWriteProblem(file + "/shots"), file)) << "names the part in the way";
  EXPECT_TRUE(has(app::folderWriteProblem(file), "Not a directory"));
  apptest::removeTree(dir);
}

// A file that streams its text keeps the old file until it is finished whole; one cut
// short (not finished, or a write that failed) leaves the old file and nothing beside it.
TEST(OutputFile, TheOldFileStaysUntilTheNewOneIsFinishedWhole) {
  std::string dir = apptest::makeTempDir("output_file");
  std::string path = dir + "/s.csv";
  apptest::writeFile(path, "old\n");
  {
    app::OutputFile f(path);
    EXPECT_TRUE(f.write("new "));
    EXPECT_EQ(apptest::readFile(path), "old\n") << "written beside, not over";
    EXPECT_EQ(apptest::readFile(path + ".part"), "") << "buffered until the end";
  }   // cut short
  EXPECT_EQ(apptest::readFile(path), "old\n");
  EXPECT_FALSE(exists(path + ".part"));
  {
    app::OutputFile f(path);
    f.write("a,");
    f.write(std::string("b\n"));
    f.finish();
  }
  EXPECT_EQ(apptest::readFile(path), "a,b\n");
  EXPECT_FALSE(exists(path + ".part"));
  {
    app::OutputFile f(path);
    f.write("half");
    f.failed(ENOSPC);
    EXPECT_FALSE(f.write("more")) << "nothing is written after a failure";
    try {
      f.finish();
      ADD_FAILURE() << "a failed write was finished as whole";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write " + path + ": " + std::strerror(ENOSPC));
    }
  }
  EXPECT_EQ(apptest::readFile(path), "a,b\n");
  EXPECT_FALSE(exists(path + ".part"));
  // No folder to write beside in: said at the end, with the system's reason.
  app::OutputFile lost(dir + "/missing/s.csv");
  EXPECT_FALSE(lost.write("x"));
  EXPECT_THROW(lost.finish(), std::runtime_error);
  apptest::removeTree(dir);
}

}  // namespace
