// The one check of an output path, made before anything runs, and the one way of
// writing a file: beside its place, renamed over it when whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/emu_process.h"
#include "emulator/app/outputs/output_file.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "(none)";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What stands at PATH, and whether PATH.part is left, after each way a write can end.
TEST(OutputFile, AFileWrittenBesideReplacesItsPlaceOnlyWhenWhole) {
  std::string dir = apptest::makeTempDir("file_beside");
  std::string path = dir + "/out.csv";
  struct Case {
    const char* what;
    bool writeFails;   // a write reports a failure (ENOSPC)
    bool commit;       // commit() is called, else the object just ends
    const char* after; // what PATH holds afterwards
    bool throws;
  } cases[] = {
      {"committed", false, true, "new", false},
      {"a write failed", true, true, "old", true},
      {"not committed", false, false, "old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    apptest::writeFile(path, "old");
    bool threw = false;
    {
      app::FileBeside out(path);
      ASSERT_NE(out.file(), nullptr);
      std::fputs("new", out.file());
      if (c.writeFails) {
        errno = ENOSPC;
        out.failed();
        errno = EIO;
        out.failed();   // the first failure is the one said
      }
      EXPECT_EQ(out.ok(), !c.writeFails);
      if (c.commit) try {
          out.commit();
        } catch (const std::runtime_error& e) {
          threw = true;
          EXPECT_EQ(std::string(e.what()), "cannot write " + path + ": " + std::strerror(ENOSPC));
        }
    }
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(contentOf(path), c.after);
    EXPECT_EQ(contentOf(path + ".part"), "(none)") << "the file written beside was left";
  }
  // No folder to write in: nothing to write to, and commit says why.
  app::FileBeside lost(dir + "/missing/out.csv");
  EXPECT_EQ(lost.file(), nullptr);
  EXPECT_FALSE(lost.ok());
  try {
    lost.commit();
    ADD_FAILURE() << "a file in a missing folder was committed";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + dir + "/missing/out.csv: " + std::strerror(ENOENT));
  }
  apptest::removeTree(dir);
}

}  // namespace
