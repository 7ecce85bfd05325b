/*
 * Checks a scan's settings before it starts. It works out which MHz the LNB and tuner can reach,
 * and turns inverted or out-of-reach ranges and zero steps into warnings that say what the plug-in
 * will do with them. It also tests whether a file or folder can be written. Those tests end by
 * really creating a temporary file, so the answer reflects what the file system allows.
 */
#include "emulator/app/prescan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

MhzRange reachableMHz(const emu::Lnb& lnb, double ifMinKhz, double ifMaxKhz) {
  double lowFrom = lnb.lof_low_khz + ifMinKhz;
  double highTo = lnb.lof_high_khz + ifMaxKhz;
  MhzRange r;
  // The low band's lowest IF and the high band's highest IF bound the reach, rounded inwards to
  // whole MHz. For instance, a 9750000 kHz low LOF with a lowest IF of 950000 kHz gives from =
  // 10700.
  r.from = static_cast<int>(std::ceil(lowFrom / 1000));
  r.to = static_cast<int>(std::floor(highTo / 1000));
  return r;
}

std::vector<std::string> scanWarnings(const ScanSettings& s, MhzRange reach) {
  std::vector<std::string> w;
  char buf[400];
  if (s.fromMHz > s.toMHz) {
    std::snprintf(buf, sizeof buf,
                  "warning: the frequency range is inverted (--from %d above --to %d): the plug-in gets it as "
                  "typed; expect a scan that visits no frequency and finds nothing",
                  s.fromMHz, s.toMHz);
    w.push_back(buf);
  }
  // lo and hi put the range in order, so the reach tests below also work on inverted ranges.
  int lo = std::min(s.fromMHz, s.toMHz), hi = std::max(s.fromMHz, s.toMHz);
  // The plug-in closes the frontend at the first frequency the tuner refuses and finds
  // nothing from there on: a range that starts below the reach finds nothing at all.
  if (s.fromMHz <= s.toMHz && (lo < reach.from || hi > reach.to)) {
    // The first frequency tuned: the searches by symbol rate and by AGC step by 1 MHz.
    int step = s.search == SearchType::Standard ? std::max(1, s.stepMHz) : 1;
    // The scan tunes lo - 1 + step first. From 10690 MHz, a step of 20 tunes 10709, which lies
    // inside a reach starting at 10700 and needs no warning, while a step of 5 tunes 10694, which
    // is refused.
    int first = lo - 1 + step;
    // The cases are tried in order: wholly outside, then first frequency refused, then the top end
    // beyond the reach.
    if (hi < reach.from || lo > reach.to) {
      std::snprintf(buf, sizeof buf,
                    "warning: %d-%d MHz lies wholly outside the %d-%d MHz this LNB and tuner reach: the tuner "
                    "refuses every frequency; expect nothing to be found",
                    lo, hi, reach.from, reach.to);
    } else if (first < reach.from) {
      std::snprintf(buf, sizeof buf,
                    "warning: %d-%d MHz starts below the %d-%d MHz this LNB and tuner reach: the tuner refuses "
                    "the first frequency tuned (%d MHz), and from the first refused frequency on the plug-in "
                    "finds nothing; expect nothing to be found in the whole range (start at %d MHz or above)",
                    lo, hi, reach.from, reach.to, first, reach.from);
    } else if (hi > reach.to) {
      // Only the part from the larger of lo and reach.from up to reach.to is searched.
      std::snprintf(buf, sizeof buf,
                    "warning: %d-%d MHz ends above the %d-%d MHz this LNB and tuner reach: the tuner refuses "
                    "%d MHz and above, and from the first refused frequency on the plug-in finds nothing; "
                    "expect only %d-%d MHz to be searched",
                    lo, hi, reach.from, reach.to, reach.to + 1, std::max(lo, reach.from), reach.to);
    } else {
      buf[0] = 0;   // starts below, but the first frequency tuned lies inside
    }
    if (buf[0]) w.push_back(buf);
  } else if (s.fromMHz > s.toMHz && (lo < reach.from || hi > reach.to)) {
    std::snprintf(buf, sizeof buf,
                  "warning: %d-%d MHz lies %s the %d-%d MHz this LNB and tuner reach; inverted, the range "
                  "visits none of them anyway: expect nothing to be found", lo, hi,
                  hi < reach.from || lo > reach.to ? "wholly outside" : "partly outside", reach.from, reach.to);
    w.push_back(buf);
  }
  if (s.srFrom > s.srTo) {
    std::snprintf(buf, sizeof buf,
                  "warning: the symbol-rate range is inverted (--sr-from %d above --sr-to %d): the plug-in gets it "
                  "as typed; expect no rate to be tried and nothing found",
                  s.srFrom, s.srTo);
    w.push_back(buf);
  }
  if (s.stepMHz == 0)
    w.push_back("warning: --step 0: the plug-in gets it as typed; expect it to refuse a standard or heuristic "
                "search (\"Avviso\"), while the searches by symbol rate and by AGC step by 1 MHz anyway");
  // A zero symbol-rate step matters only when there is a range to sweep.
  if (s.srStep == 0 && s.srFrom != s.srTo)
    w.push_back("warning: --sr-step 0: the plug-in gets it as typed; a symbol-rate sweep may never move on, "
                "and --max-box-time / --max-wall-time will stop it");
  return w;
}

namespace {

// Makes and removes a file in dir: the one honest test of "can write here".
std::string probeFolder(const std::string& dir) {
  // mkstemp replaces the trailing XXXXXX in place, so the template is copied into a writable,
  // NUL-terminated buffer.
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
  // A path that names an existing folder is refused before its parent is looked at.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  std::string dir = p.parent_path().string();
  if (dir.empty()) dir = ".";
  if (stat(dir.c_str(), &st) != 0) return "folder " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + ": " + std::strerror(ENOTDIR);
  if (std::string why = probeFolder(dir); !why.empty()) return "folder " + dir + ": " + why;
  // A file that already exists must itself be writable; a missing file is covered by the folder
  // probe.
  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  return "";
}

std::string folderWriteProblem(const std::string& dir) {
  namespace fs = std::filesystem;
  if (dir.empty()) return "no folder name";
  std::error_code ec;
  // Creation errors are used only as a last resort; the stat below decides.
  fs::create_directories(dir, ec);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    // The real cause: the first part of the path that is missing or no folder.
    fs::path part;
    // Walking the path piece by piece finds the first part that is missing or not a folder. For
    // /data/x/y where /data is a plain file, the message names /data as not a directory.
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

}  // namespace app
