/*
 * Runs the attach command, which starts another program with the box as its DVB adapter. The
 * options before "--" are parsed, and each --fault rule is tried on a throwaway plan. The program
 * is then found the way execvp would find it, and statically linked ELF files are refused. Next
 * the scenario is read and the v5 library is located. A temporary folder is made and the process
 * forks; the child sets SCRUTAFASCI_V5_* variables and LD_PRELOAD, then calls execv. The parent
 * waits for it, removes the folder and returns the program's status. Every check runs before fork,
 * so a bad option comes back as a usage status and not as the program's.
 */
#include "emulator/app/attach_command.h"

#include <elf.h>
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
#include "emulator/app/cli/options.h"
#include "emulator/tuner/fault_plan.h"
#include "emulator/v5/fault_rules.h"

namespace app {

namespace {

// Prints the message to stderr and returns kExitUsage, so each caller can write return usage(...)
// in one step.
int usage(const std::string& line) {
  std::fprintf(stderr, "scrutafasci-emu attach: %s\n", line.c_str());
  return kExitUsage;
}

// The file execvp would run, or empty.
std::string findProgram(const std::string& name) {
  // A name that contains a slash is checked as given and never searched for in PATH, as execvp
  // does.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  // This fallback search list is used only when PATH is unset.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH entry stands for the current folder. For example, "/bin::/usr/bin" tries
    // "./name" second. Because the loop runs until start passes the end, a trailing colon also
    // gives a final empty entry.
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
  // A file that is short or unreadable counts as dynamic, which leaves the verdict to execv.
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return true;
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return true;   // a script
  if (h.e_ident[EI_CLASS] != ELFCLASS64) return true;               // judged by the loader
  for (unsigned i = 0; i < h.e_phnum; ++i) {
    Elf64_Phdr p{};
    // Each program header lies at e_phoff + i * e_phentsize. For example, with phoff 64 and
    // entsize 56, i = 2 seeks to 176.
    in.seekg(static_cast<std::streamoff>(h.e_phoff + uint64_t(i) * h.e_phentsize));
    // A truncated program header table is treated as static.
    if (!in.read(reinterpret_cast<char*>(&p), sizeof p)) return false;
    if (p.p_type == PT_INTERP) return true;
  }
  return false;
}

// The build-time library path wins if it is readable. Otherwise the library is looked for next to
// the running executable. If the symlink read fails, this yields the bare relative name, which the
// caller's access check then judges.
std::string libraryPath() {
#ifdef SCRUTA_V5_PATH
  if (access(SCRUTA_V5_PATH, R_OK) == 0) return SCRUTA_V5_PATH;
#endif
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "libscrutafasci-v5.so").string();
}

}  // namespace

std::string attachUsage() {
  return "  attach run an unmodified DVB program (dvbv5-scan, dvbv5-zap, dvb-fe-tool, w_scan, VDR...) with\n"
         "         the box as /dev/dvb/adapter0 (frontend0, demux0, dvr0), DVB API v5:\n"
         "         attach [--scenario FILE] [--satellite ORBPOS] [--root DIR] [--fault RULE]... -- PROGRAM [ARGS]\n"
         "         --satellite: the satellite the dish sees while no DiSEqC command picks another\n"
         "         (default the scenario's first); faults also take request:NAME with a v5 request's\n"
         "         name (request:FE_READ_STATUS@3x2=EIO); exit status: the program's\n";
}

int attachCommand(const std::vector<std::string>& args) {
  BoxOptions box;
  std::string satellite, root;
  std::vector<std::string> faults;
  size_t i = 0;
  // The loop stops at "--", and every option takes a value. A repeated option keeps its last
  // value, except --fault, which accumulates.
  for (; i < args.size() && args[i] != "--"; ++i) {
    const std::string& a = args[i];
    if (a != "--scenario" && a != "--satellite" && a != "--root" && a != "--fault")
      return usage("unknown option " + a + "; known: --scenario --satellite --root --fault, then -- PROGRAM");
    if (i + 1 >= args.size()) return usage("option " + a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--scenario") box.scenario = v;
    if (a == "--satellite") satellite = v;
    if (a == "--root") root = v;
    if (a == "--fault") {
      std::string why;
      emu::FaultPlan scratch;
      // The scratch plan only validates the rule and is then discarded; just the rule text is
      // passed on to the child.
      if (!v5::addFaultRule(scratch, v, &why)) return usage("option --fault: " + why);
      faults.push_back(v);
    }
  }
  // This catches both a missing "--" (i equals the size) and a "--" with nothing after it.
  if (i + 1 >= args.size()) return usage("no program to run: attach [options] -- PROGRAM [ARGS]");
  std::vector<std::string> program(args.begin() + long(i) + 1, args.end());
  std::string file = findProgram(program[0]);
  if (file.empty()) return usage(program[0] + ": no such program");
  if (!dynamicallyLinked(file)) return usage(file + " is statically linked: the adapter cannot be attached to it");

  std::string scenario_path;
  emu::Scenario scenario;
  try {
    scenario = readScenario(box, &scenario_path);
  } catch (const SetupError& e) {
    std::fprintf(stderr, "scrutafasci-emu: %s\n", e.what());
    return e.status;
  }
  if (!satellite.empty()) {
    char* end = nullptr;
    long p = std::strtol(satellite.c_str(), &end, 10);
    // A non-empty tail after strtol means trailing text, so "192x" is refused. The text is passed
    // on exactly as given, not the parsed number.
    if (!end || *end || !scenario.satelliteAt(int(p)))
      return usage("--satellite " + satellite + ": the scenario has no satellite at that orbital position");
  }
  std::string library = libraryPath();
  if (access(library.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "scrutafasci-emu attach: the v5 library %s is missing\n", library.c_str());
    return kExitFailure;
  }
  // mkdtemp replaces XXXXXX in place, so afterwards tree holds the real folder name that the child
  // and the cleanup use.
  char tree[] = "/tmp/scrutafasci-attach-XXXXXX";
  if (!mkdtemp(tree)) {
    std::fprintf(stderr, "scrutafasci-emu attach: cannot make a folder in /tmp: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  std::string rules;
  // Fault rules reach the child as one newline-separated string.
  for (const auto& f : faults) rules += f + "\n";
  std::string preload = library;
  // The box library is placed before any existing preload list, so it is loaded first.
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;

  pid_t child = fork();
  if (child == 0) {
    // The path is made absolute against the emulator's current folder before exec.
    setenv("SCRUTAFASCI_V5_SCENARIO", std::filesystem::absolute(scenario_path).c_str(), 1);
    if (!satellite.empty()) setenv("SCRUTAFASCI_V5_SATELLITE", satellite.c_str(), 1);
    if (!root.empty()) setenv("SCRUTAFASCI_V5_ROOT", root.c_str(), 1);
    if (!rules.empty()) setenv("SCRUTAFASCI_V5_FAULTS", rules.c_str(), 1);
    setenv("SCRUTAFASCI_V5_DEVTREE", tree, 1);
    setenv("LD_PRELOAD", preload.c_str(), 1);
    std::vector<char*> argv;
    // The const_cast is needed because execv takes non-const char pointers; the strings live in
    // the child's copy of program.
    for (auto& a : program) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(file.c_str(), argv.data());
    // This line is reached only when execv fails; 127 is the status a shell gives for a program it
    // cannot run.
    std::fprintf(stderr, "scrutafasci-emu attach: %s: %s\n", file.c_str(), std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  int result = kExitFailure;
  if (child > 0) {
    // The wait is retried when a signal interrupts it, so the status always belongs to the
    // finished child.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A killed program maps to 128 + signal. For example, SIGKILL (9) gives 137.
    result = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kExitFailure;
  } else {
    std::fprintf(stderr, "scrutafasci-emu attach: fork: %s\n", std::strerror(errno));
  }
  std::error_code ec;
  // The error_code form means a failed removal never throws or changes the result.
  std::filesystem::remove_all(tree, ec);
  return result;
}

}  // namespace app
