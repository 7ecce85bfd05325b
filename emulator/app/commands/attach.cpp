/*
 * Runs a given DVB program as a child process with the emulator's v5 library preloaded, so that
 * its adapter 0 is the emulated box. attachCommand resolves the program the way execvp would,
 * refuses statically linked executables that a preload cannot reach, reads the scenario, locates
 * the library and makes a private folder under /tmp. It then forks: the child sets the
 * SCRUTAFASCI_V5_* variables and LD_PRELOAD and execs the program. Meanwhile the parent passes
 * interrupting signals on to the child through g_child, waits for it and removes the folder. The
 * exit status is the program's own, or 128 plus the signal that ended it.
 */
#include <elf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "emulator/app/box/box_setup.h"
#include "emulator/app/commands/commands.h"
#include "emulator/app/messages.h"

namespace app {

namespace {

// attach: runs an unmodified DVB program with the box as its adapter 0: the v5 library
// (emulator/v5/) preloaded, configured through the environment.
// The file execvp would run, or empty.
std::string findProgram(const std::string& name) {
  // A name containing a slash is not searched for in PATH, as with execvp; it must itself be
  // executable.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  // Without PATH, a fixed default list is searched.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The `<=` lets the segment after a trailing colon be tried too. An empty segment means the
  // current directory, so "/bin:" tries "/bin/x" and then "./x".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// An ELF executable with a program interpreter loads shared libraries, so a preload
// reaches it; a static one (no PT_INTERP) does not. Scripts run an interpreter that is.
bool dynamicallyLinked(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  Elf64_Ehdr h{};
  // A file too short for an ELF header, a non-ELF file or a 32-bit ELF counts as dynamic, because
  // true only means that attach goes ahead and the loader judges it.
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return true;
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return true;   // a script
  if (h.e_ident[EI_CLASS] != ELFCLASS64) return true;               // judged by the loader
  for (unsigned i = 0; i < h.e_phnum; ++i) {
    Elf64_Phdr p{};
    // Program headers are read one at a time at e_phoff + i * e_phentsize; a short read means a
    // truncated table and counts as static.
    in.seekg(static_cast<std::streamoff>(h.e_phoff + uint64_t(i) * h.e_phentsize));
    if (!in.read(reinterpret_cast<char*>(&p), sizeof p)) return false;
    if (p.p_type == PT_INTERP) return true;
  }
  return false;
}

// The compiled-in path wins when it is readable; otherwise the library is expected next to the
// running executable. If read_symlink fails, self is empty and only the bare file name is
// returned.
std::string libraryPath() {
#ifdef SCRUTA_V5_PATH
  if (access(SCRUTA_V5_PATH, R_OK) == 0) return SCRUTA_V5_PATH;
#endif
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "libscrutafasci-v5.so").string();
}

// The child's pid, read by the signal handler; it stays 0 until fork succeeds, so an earlier
// signal is not passed on.
volatile sig_atomic_t g_child = 0;

// A stop for attach is a stop for the program it runs.
void passOn(int sig) {
  // Only the child is signalled; attach itself keeps waiting in waitpid until the child ends.
  if (g_child > 0) kill(g_child, sig);
}

}  // namespace

int attachCommand(const AttachOptions& o) {
  const std::vector<std::string>& program = o.program;
  // Empty means that no satellite variable is set for the library.
  std::string satellite = o.satellite ? std::to_string(*o.satellite) : std::string();
  // program[0] is read unchecked, so the program list must hold at least one element.
  std::string file = findProgram(program[0]);
  if (file.empty()) return fail(kExitUsage, "attach: %s: no such program", program[0].c_str());
  if (!dynamicallyLinked(file))
    return fail(kExitUsage, "attach: %s is statically linked: the adapter cannot be attached to it", file.c_str());

  std::string scenario_path;
  emu::Scenario scenario;
  try {
    scenario = readScenario(o.box, &scenario_path);
  } catch (const SetupError& e) {
    return fail(static_cast<ExitStatus>(e.status), "%s", e.what());
  }
  if (o.satellite && !scenario.satelliteAt(*o.satellite))
    return fail(kExitUsage, "attach: --satellite %d: the scenario has no satellite there", *o.satellite);
  std::string library = libraryPath();
  if (access(library.c_str(), R_OK) != 0) {
    return fail(kExitFailure, "attach: the v5 library %s is missing", library.c_str());
  }
  // mkdtemp rewrites the XXXXXX in place, so tree holds the real folder name afterwards.
  char tree[] = "/tmp/scrutafasci-attach-XXXXXX";
  if (!mkdtemp(tree)) {
    return fail(kExitFailure, "attach: cannot make a folder in /tmp: %s", std::strerror(errno));
  }
  std::string rules;
  // The fault rules are handed over as one newline-separated string.
  for (const auto& f : o.faults) rules += f + "\n";
  std::string preload = library;
  // An existing LD_PRELOAD is kept but placed after the v5 library, so the v5 library comes first.
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;

  pid_t child = fork();
  if (child == 0) {
    // Only the child runs this, so the parent's environment stays untouched.
    setenv("SCRUTAFASCI_V5_SCENARIO", std::filesystem::absolute(scenario_path).c_str(), 1);
    if (!satellite.empty()) setenv("SCRUTAFASCI_V5_SATELLITE", satellite.c_str(), 1);
    if (!o.box.root.empty()) setenv("SCRUTAFASCI_V5_ROOT", o.box.root.c_str(), 1);
    if (!rules.empty()) setenv("SCRUTAFASCI_V5_FAULTS", rules.c_str(), 1);
    setenv("SCRUTAFASCI_V5_DEVTREE", tree, 1);
    setenv("LD_PRELOAD", preload.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : program) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv rather than execvp, because file is already the path that findProgram resolved.
    execv(file.c_str(), argv.data());
    std::fprintf(stderr, "scrutafasci-emu attach: %s: %s\n", file.c_str(), std::strerror(errno));
    // 127 is the status a shell gives a program that cannot be run; _exit skips exit handlers and
    // stdio flushing in the forked copy.
    _exit(127);
  }
  int status = 0;
  int result = kExitFailure;
  if (child > 0) {
    g_child = child;
    struct sigaction action {};
    action.sa_handler = passOn;
    // With zero sa_flags a signal interrupts waitpid with EINTR, hence the retry loop that
    // follows.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // For example, a child killed by SIGINT (2) gives 130.
    result = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kExitFailure;
  } else {
    say("attach: fork: %s", std::strerror(errno));
  }
  std::error_code ec;
  // The folder is removed whether or not fork succeeded, and removal errors are ignored.
  std::filesystem::remove_all(tree, ec);
  return result;
}

}  // namespace app
