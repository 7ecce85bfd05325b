/*
 * Issues file calls as raw system calls so they never reach an interposed C library symbol;
 * opendir, which has no single system call, is bound to the next definition found after this
 * library.
 */
#include "emulator/v5/system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace v5::sys {

void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

// System calls straight away where the C library has one: no lookup, usable at any time.
int open(const char* path, int flags, unsigned mode) { return openat(AT_FDCWD, path, flags, mode); }

int openat(int dirfd, const char* path, int flags, unsigned mode) {
  // Results follow syscall(): -1 with errno set on failure, not a negative error code.
  return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
}

int close(int fd) { return static_cast<int>(syscall(SYS_close, fd)); }

int ioctl(int fd, unsigned long request, void* arg) { return static_cast<int>(syscall(SYS_ioctl, fd, request, arg)); }

int stat(const char* path, struct stat* st) {
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, st, 0));
}

int lstat(const char* path, struct stat* st) {
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW));
}

int access(const char* path, int mode) { return static_cast<int>(syscall(SYS_faccessat, AT_FDCWD, path, mode)); }

DIR* opendir(const char* path) {
  using Fn = DIR* (*)(const char*);
  // Looked up once, on the first call; when no next opendir exists, every call returns nullptr.
  static Fn fn = reinterpret_cast<Fn>(next("opendir"));
  return fn ? fn(path) : nullptr;
}

}  // namespace v5::sys
