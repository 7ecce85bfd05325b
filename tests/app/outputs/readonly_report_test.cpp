// A scan whose plug-in files cannot be written: the report lists what this scan
// reported, not an earlier scan's log left in the file, names each file not
// written, and ends with status 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "app/emu_process.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ReadOnlyBox, TheReportListsThisScansServicesAndNamesTheFilesNotWritten) {
  std::string home = apptest::makeTempDir("readonly");
  std::string root = home + "/root", report = home + "/r.json";
  // An earlier scan fills the found-channel log.
  auto before = apptest::runEmu({"scan", "--root", root, "--quiet", "--from", "12000", "--to", "12100"}, home, 120);
  ASSERT_EQ(before.status, 0) << before.err;
  std::string oldLog = apptest::readFile(root + "/var/tuxbox/plugins/scrutafasci.scan");
  ASSERT_FALSE(oldLog.empty());

  auto r = apptest::runEmu({"scan", "--root", root, "--quiet", "--from", "11700", "--to", "11800", "--fault",
                            "readonly", "--report", report},
                           home, 120);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string log = root + "/var/tuxbox/plugins/scrutafasci.scan";
  EXPECT_TRUE(has(r.err, "scrutafasci-emu: the plug-in could not write " + log + ": Read-only file system\n"))
      << r.err;
  EXPECT_EQ(apptest::readFile(log), oldLog) << "the old log is left as it was";

  auto j = nlohmann::json::parse(apptest::readFile(report));
  std::multiset<std::string> handedOver, listed;
  for (const auto& h : j["handed_over"])
    for (const auto& s : h["services"]) handedOver.insert(s["name"].get<std::string>());
  for (const auto& s : j["services"]) listed.insert(s["name"].get<std::string>());
  ASSERT_FALSE(handedOver.empty());
  EXPECT_EQ(listed, handedOver) << "the services listed are this scan's";
  EXPECT_TRUE(has(r.out, "Services this scan reported (its found-channel log was not written): " +
                             std::to_string(handedOver.size()) + "\n"))
      << r.out;
  bool named = false;
  for (const auto& f : j["files_not_written"]) named = named || f["file"] == log;
  EXPECT_TRUE(named) << j["files_not_written"];
  apptest::removeTree(home);
}

}  // namespace
