// The one check of an output path, made before anything runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
