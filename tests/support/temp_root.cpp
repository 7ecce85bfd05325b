/*
 * Gives each test its own temporary folder as the box root and puts the previous root back
 * afterwards. The constructor creates a unique folder under TMPDIR (or /tmp when TMPDIR is unset
 * or empty), points the box at it and creates the plug-in folder inside it. The destructor
 * restores the old root and then deletes the whole tree.
 */
#include "support/temp_root.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "emulator/box/box.h"

namespace testsupport {

namespace {
// Called for each entry of the tree; remove() deletes both files and empty folders, and any
// nonzero return stops the walk.
int removeOne(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

TempRoot::TempRoot() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/scrutafasci-root-XXXXXX";
  // mkdtemp replaces the XXXXXX inside the string's own buffer, so pattern holds the created path
  // afterwards.
  char* made = mkdtemp(&pattern[0]);
  if (!made) throw std::runtime_error("cannot make a temporary box root");
  path_ = made;
  previous_ = emu::box().root();
  emu::box().setRoot(path_);
  if (!emu::Box::makePluginsFolder(path_)) throw std::runtime_error("cannot prepare the box root " + path_);
}

TempRoot::~TempRoot() {
  emu::box().setRoot(previous_);
  // FTW_DEPTH visits a folder's contents before the folder itself, so each folder is already empty
  // when it is removed; FTW_PHYS removes symbolic links without following them.
  nftw(path_.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempRoot::plugins(const std::string& name) const {
  return path_ + "/var/tuxbox/plugins" + (name.empty() ? "" : "/" + name);
}

}  // namespace testsupport
