// Runs one program as a child of a benchmark, its output into a log file, and gives its
// exit status, wall time and peak memory. Header only: every .cpp here is a program of its own.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Child {
  int status = -1;      // exit status, 128 + signal when killed
  double wallS = 0;
  long maxRssKib = 0;
};

inline Child runChild(const std::vector<std::string>& args, const std::string& logPath) {
  Child c;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    FILE* log = std::fopen(logPath.c_str(), "w");
    if (log) {
      dup2(fileno(log), 1);
      dup2(fileno(log), 2);
    }
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  c.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  c.maxRssKib = ru.ru_maxrss;
  return c;
}

}  // namespace bench
