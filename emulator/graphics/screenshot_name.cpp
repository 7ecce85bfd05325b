/*
 * Finds the first unused numbered screenshot file in a folder and builds the line printed after a
 * screenshot is saved.
 */
#include "emulator/graphics/screenshot_name.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace emu {

std::string nextScreenshotPath(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::path dir(folder.empty() ? "." : folder);
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec);
  // If the path cannot be made absolute, the folder is used exactly as given.
  if (!ec) dir = absolute.lexically_normal();
  for (int n = 1; n < 100000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%03d.png", n);
    // If exists fails, it returns false, so that name is treated as free.
    if (!fs::exists(dir / name, ec)) return (dir / name).string();
  }
  return (dir / "shot-overflow.png").string();
}

std::string screenshotLine(const std::string& path, double boxTimeS) {
  char box[48];
  std::snprintf(box, sizeof box, " (box time %.3f s)", boxTimeS);
  return "screenshot: " + path + box;
}

}  // namespace emu
