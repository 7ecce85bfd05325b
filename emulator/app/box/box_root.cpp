/*
 * Prepares and guards the folder that serves as a box's root. It locates the skin source and
 * builds plug-in file paths under <root>/var/tuxbox/plugins. It refuses a root that resolves to
 * this machine's / or whose var/tuxbox is the machine's own, and a new root's parent folder must
 * already exist. prepareRoot runs the guard, makes the plugins folder, copies the skin and returns
 * the normalised absolute root. Failures are thrown as RootError, with the path in the message.
 */
#include "emulator/app/box/box_root.h"

#include "emulator/box/box.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace app {

std::string defaultSkinSource() {
  // A non-empty SCRUTA_SKIN overrides the build-time skin path.
  if (const char* s = std::getenv("SCRUTA_SKIN"); s && *s) return s;
#ifdef SCRUTA_SOURCE_DIR
  return std::string(SCRUTA_SOURCE_DIR) + "/skin/scrutafasci.esml";
#else
  return "skin/scrutafasci.esml";
#endif
}

std::string pluginFile(const std::string& root, const std::string& name) {
  return (fs::path(root) / "var" / "tuxbox" / "plugins" / name).string();
}

void checkRootIsTheBoxs(const std::string& root, const std::string& machineTuxbox) {
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec);
  if (ec) throw RootError("box root " + root + ": " + ec.message());
  // weakly_canonical resolves symlinks in the part that exists, so a root that links to / is
  // caught.
  fs::path real = fs::weakly_canonical(abs, ec);
  if (ec) throw RootError("box root " + root + ": " + ec.message());
  // The plug-in writes its files under <root>/var/tuxbox: never into this machine's own.
  if (real == real.root_path())
    throw RootError("the box root " + root + " is this machine's / (" + real.string() +
                    "): give the box a folder of its own");
  fs::path tux = fs::weakly_canonical(abs / "var" / "tuxbox", ec);
  fs::path mine = fs::weakly_canonical(machineTuxbox, ec);
  bool same = !ec && tux == mine;
  // When both folders exist, equivalent compares the folders themselves. This catches two paths to
  // one folder whose canonical forms differ.
  if (!same && fs::exists(abs / "var" / "tuxbox") && fs::exists(machineTuxbox))
    same = fs::equivalent(abs / "var" / "tuxbox", machineTuxbox, ec) && !ec;
  if (same)
    throw RootError("the box root " + root + " leads to this machine's own " + machineTuxbox +
                    ": give the box a folder of its own");
}

// For example, a given "boxes/a" whose "boxes" folder is missing throws. Any existing path passes
// at once, whatever kind of file it is.
void checkNamedRoot(const std::string& given, const std::string& absolute) {
  std::error_code ec;
  if (fs::exists(absolute, ec)) return;
  fs::path parent = fs::path(absolute).parent_path();
  if (fs::is_directory(parent, ec)) return;
  throw RootError("box root " + given + ": " + parent.string() +
                  " does not exist (a new box root is made only inside a folder that exists)");
}

std::string prepareRoot(const std::string& root, const std::string& skinSource) {
  checkRootIsTheBoxs(root, "/var/tuxbox");
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec);
  if (ec) throw RootError("box root " + root + ": " + ec.message());
  fs::path plugins = abs / "var" / "tuxbox" / "plugins";
  if (!emu::Box::makePluginsFolder(abs.string()))
    throw RootError("cannot make the box folder " + plugins.string() + ": " + std::strerror(errno));
  // An empty skin source skips the copy, and the root is still returned.
  if (skinSource.empty()) return abs.lexically_normal().string();
  if (!fs::is_regular_file(skinSource, ec))
    throw RootError("skin " + skinSource + " not found");
  // Overwriting means a re-run installs the current skin over an older one.
  fs::copy_file(skinSource, plugins / "scrutafasci.esml", fs::copy_options::overwrite_existing, ec);
  if (ec) throw RootError("cannot install the skin into " + plugins.string() + ": " + ec.message());
  return abs.lexically_normal().string();
}

}  // namespace app
