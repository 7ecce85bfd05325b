/*
 * Runs the built emulator as a child process whose HOME and XDG_STATE_HOME point into a test
 * folder, and collects what it writes. runChild wires the child's standard input, output and error
 * to pipes, writes the given input, then reads both output pipes until both close. If the deadline
 * passes it kills the child, and it can send a signal once standard output shows a given text. It
 * then reaps the child for its status and peak memory; runEmu and runEmuSignalled each fill in the
 * half they do not use.
 */
#include "app/emu_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest {

// Meant for the forked child: the environment is set in the calling process, and it returns only
// through _exit(127) when execv fails.
void execEmu(const std::vector<std::string>& args, const std::string& home) {
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
  std::vector<char*> argv;
  std::string exe = SCRUTA_EMU_PATH;
  argv.push_back(exe.data());
  // execv wants mutable char pointers, so the arguments are copied into strings the vector can
  // point into.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  // _exit rather than exit, so the forked child runs none of the parent's exit handlers and does
  // not flush stdio buffers copied from it.
  _exit(127);
}

namespace {

EmuRun runChild(const std::vector<std::string>& args, const std::string& home, double timeoutS,
                const std::string& input, const std::string& whenOut, int sig) {
  int outp[2], errp[2], inp[2];
  if (pipe(outp) || pipe(errp) || pipe(inp)) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(inp[0], 0);
    dup2(outp[1], 1);
    dup2(errp[1], 2);
    // After dup2 the child keeps only descriptors 0, 1 and 2.
    for (int fd : {inp[0], inp[1], outp[0], outp[1], errp[0], errp[1]}) close(fd);
    execEmu(args, home);
  }
  close(inp[0]);
  // The parent must drop its write ends, or its reads would never see end of file when the child
  // exits.
  close(outp[1]);
  close(errp[1]);
  if (!input.empty()) {
    ssize_t n = write(inp[1], input.data(), input.size());
    (void)n;
  }
  // Closing the input pipe gives the child end of file once the script has been read.
  close(inp[1]);
  EmuRun r;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutS * 1000));
  bool killed = false;
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    // The kill is sent once; the loop still runs until both pipes close, which happens when the
    // killed child dies.
    if (std::chrono::steady_clock::now() > end && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    // The 100 ms poll timeout lets the deadline be checked even while the child writes nothing.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      // End of file or a read error closes that stream and stops it being polled.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        // The search covers all output gathered so far, so a text split across two reads still
        // matches; the signal goes out at most once.
        if (sig && !r.signalled && i == 0 && r.out.find(whenOut) != std::string::npos) {
          kill(pid, sig);
          r.signalled = true;
        }
      }
    }
  }
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  r.peakRssKib = ru.ru_maxrss;
  // A normal exit gives its code; death by a signal gives 128 plus its number, so SIGINT gives 130
  // and the timeout's SIGKILL gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace

EmuRun runEmu(const std::vector<std::string>& args, const std::string& home, double timeoutS,
              const std::string& input) {
  // Signal 0 turns the signalling off.
  return runChild(args, home, timeoutS, input, "", 0);
}

EmuRun runEmuSignalled(const std::vector<std::string>& args, const std::string& home, double timeoutS,
                       const std::string& whenOut, int sig) {
  // The child gets no input, only the immediate end of file on its standard input.
  return runChild(args, home, timeoutS, "", whenOut, sig);
}

}  // namespace apptest
