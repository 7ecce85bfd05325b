// The C library functions the face answers for the emulated adapter; every other
// call goes on to the system unchanged.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emulator/box/box.h"
#include "emulator/v5/adapter.h"
#include "emulator/v5/system.h"

namespace {

using v5::Node;

// The adapter when path is one of its places and a scenario is configured.
v5::Adapter* placeOf(const char* path, Node* node, bool* under_dvb) {
  *node = v5::nodeAt(path, under_dvb);
  // Paths outside /dev/dvb never load the adapter; inside it, a null adapter (no scenario) makes
  // callers pass the call through.
  if (!*under_dvb) return nullptr;
  return v5::adapter();
}

// A path that openat and fstatat take relative to a folder descriptor.
bool relativeTo(int dirfd, const char* path) { return dirfd != AT_FDCWD && (!path || path[0] != '/'); }

// Turns the -errno convention of the v5 calls into the C library's -1 with errno.
int fail(int err) {
  errno = err;
  return -1;
}

int openPath(const char* path, int flags, unsigned mode, int (*pass)(const char*, int, unsigned)) {
  Node node;
  bool under;
  v5::Adapter* a = placeOf(path, &node, &under);
  // pass gets the caller's path unchanged.
  if (!a) return pass(path, flags, mode);
  // A path under /dev/dvb that names no node of adapter 0 gives ENOENT here.
  if (node == Node::None) return fail(ENOENT);   // another adapter or node: not there
  // The adapter mutex orders opens against ioctl, close and the feeder thread.
  std::lock_guard<std::mutex> l(a->mutex);
  int r = v5::openNode(*a, node, flags);
  return r < 0 ? fail(-r) : r;
}

int passOpen(const char* path, int flags, unsigned mode) {
  using Fn = int (*)(const char*, int, ...);
  // Resolved once per process; when no next open is found, the direct system call is used.
  static Fn fn = reinterpret_cast<Fn>(v5::sys::next("open"));
  return fn ? fn(path, flags, mode) : v5::sys::open(path, flags, mode);
}

unsigned modeArg(int flags, va_list ap) {
  // The mode argument exists only with O_CREAT or a full O_TMPFILE. O_TMPFILE spans several bits,
  // hence the equality test, and reading a missing variadic argument is undefined.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, unsigned) : 0;
}

// The folder of the real tree that stands for a /dev/dvb folder, or empty.
std::string folderOf(v5::Adapter& a, const char* path) {
  // After folding, only /dev/dvb and /dev/dvb/adapter0 map into the real tree; every other path
  // gives empty.
  std::string p = emu::foldPath(path);
  if (p == "/dev/dvb") return a.devtree;
  if (p == "/dev/dvb/adapter0") return a.devtree + "/adapter0";
  return {};
}

// stat of a /dev/dvb place: 0, or -1 with errno.
int statPlace(const char* path, struct stat* st) {
  // Returns 1 for a path that is not ours, so callers pass it on; returns 0 with *st filled, or -1
  // with errno.
  Node node;
  bool under;
  v5::Adapter* a = placeOf(path, &node, &under);
  if (!a) return 1;   // not ours
  if (node != Node::None) {
    std::memset(st, 0, sizeof *st);
    // Nodes look like character devices of major 212 with mode 0660.
    st->st_mode = S_IFCHR | 0660;
    st->st_nlink = 1;
    static const unsigned minors[] = {0, 3, 4, 5};   // the kernel's frontend, demux, dvr of adapter 0
    st->st_rdev = makedev(212, minors[static_cast<int>(node)]);
    st->st_blksize = 4096;
    return 0;
  }
  std::string folder = folderOf(*a, path);
  if (folder.empty()) return fail(ENOENT);
  return v5::sys::stat(folder.c_str(), st);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  unsigned mode = modeArg(flags, ap);
  va_end(ap);
  return openPath(path, flags, mode, passOpen);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  unsigned mode = modeArg(flags, ap);
  va_end(ap);
  // The 64-bit variants add O_LARGEFILE, as the C library's own do.
  return openPath(path, flags | O_LARGEFILE, mode, passOpen);
}

__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
  // The fortified entry points take no mode argument, so 0 is passed.
  return openPath(path, flags, 0, passOpen);
}

__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
  return openPath(path, flags | O_LARGEFILE, 0, passOpen);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  unsigned mode = modeArg(flags, ap);
  va_end(ap);
  // Emulated paths are never resolved against a folder descriptor, so relative opens go straight
  // to the system.
  if (relativeTo(dirfd, path)) return v5::sys::openat(dirfd, path, flags, mode);
  return openPath(path, flags, mode, v5::sys::open);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  unsigned mode = modeArg(flags, ap);
  va_end(ap);
  if (relativeTo(dirfd, path)) return v5::sys::openat(dirfd, path, flags | O_LARGEFILE, mode);
  return openPath(path, flags | O_LARGEFILE, mode, v5::sys::open);
}

__attribute__((visibility("default"))) int close(int fd) {
  using Fn = int (*)(int);
  static Fn pass = reinterpret_cast<Fn>(v5::sys::next("close"));
  // Negative descriptors are never looked up, and before any emulated open nothing is loaded to
  // look in.
  if (fd >= 0) {
    // Only a process that has opened an emulated node has anything to look up.
    if (v5::Adapter* a = v5::adapterIfLoaded()) {
      std::lock_guard<std::mutex> l(a->mutex);
      // Any recorded fd is closed as emulated, through the map alone; ioctl also checks with find
      // that the number still names that descriptor.
      if (a->open.count(fd)) {
        int r = v5::closeNode(*a, fd);
        return r < 0 ? fail(-r) : 0;
      }
    }
  }
  return pass ? pass(fd) : v5::sys::close(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list ap;
  va_start(ap, request);
  // Exactly one argument is read, as a pointer; the integer requests get their value back by the
  // handlers' cast.
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (v5::Adapter* a = v5::adapterIfLoaded()) {
    std::lock_guard<std::mutex> l(a->mutex);
    if (v5::find(*a, fd)) {
      int r = v5::request(*a, fd, request, arg);
      return r < 0 ? fail(-r) : r;
    }
  }
  // Descriptors that are not emulated, or every call when no adapter is loaded, reach the real
  // ioctl.
  return v5::sys::ioctl(fd, request, arg);
}

__attribute__((visibility("default"))) DIR* opendir(const char* path) {
  Node node;
  bool under;
  v5::Adapter* a = placeOf(path, &node, &under);
  if (!a) return v5::sys::opendir(path);
  // The nodes stand as devices, so opening them as folders gives ENOTDIR.
  if (node != Node::None) {
    errno = ENOTDIR;
    return nullptr;
  }
  std::string folder = folderOf(*a, path);
  if (folder.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return v5::sys::opendir(folder.c_str());
}

__attribute__((visibility("default"))) int access(const char* path, int mode) noexcept {
  struct stat st;
  int r = statPlace(path, &st);
  // For emulated places the answer is only whether statPlace found them; mode is not checked.
  if (r != 1) return r;
  return v5::sys::access(path, mode);
}

__attribute__((visibility("default"))) int faccessat(int dirfd, const char* path, int mode, int flags) noexcept {
  if (!relativeTo(dirfd, path)) {
    struct stat st;
    int r = statPlace(path, &st);
    if (r != 1) return r;
  }
  using Fn = int (*)(int, const char*, int, int);
  static Fn pass = reinterpret_cast<Fn>(v5::sys::next("faccessat"));
  // Without a next faccessat this fails with ENOSYS, unlike access, which has its own fallback.
  return pass ? pass(dirfd, path, mode, flags) : fail(ENOSYS);
}

// Generates the stat family; lstat answers emulated places as stat does, since none of them is a
// link.
#define V5_STAT(name, type)                                                      \
  __attribute__((visibility("default"))) int name(const char* path, struct type* st) noexcept { \
    int r = statPlace(path, reinterpret_cast<struct stat*>(st));                 \
    if (r != 1) return r;                                                        \
    using Fn = int (*)(const char*, struct type*);                               \
    static Fn pass = reinterpret_cast<Fn>(v5::sys::next(#name));                 \
    return pass ? pass(path, st) : fail(ENOSYS);                                 \
  }
// The __xstat forms below pass their version number only to the real call.
V5_STAT(stat, stat)
V5_STAT(stat64, stat64)
V5_STAT(lstat, stat)
V5_STAT(lstat64, stat64)
#undef V5_STAT

#define V5_XSTAT(name, type)                                                     \
  __attribute__((visibility("default"))) int name(int ver, const char* path, struct type* st) noexcept { \
    int r = statPlace(path, reinterpret_cast<struct stat*>(st));                 \
    if (r != 1) return r;                                                        \
    using Fn = int (*)(int, const char*, struct type*);                          \
    static Fn pass = reinterpret_cast<Fn>(v5::sys::next(#name));                  \
    return pass ? pass(ver, path, st) : fail(ENOSYS);                            \
  }
V5_XSTAT(__xstat, stat)
V5_XSTAT(__xstat64, stat64)
V5_XSTAT(__lxstat, stat)
V5_XSTAT(__lxstat64, stat64)
#undef V5_XSTAT

__attribute__((visibility("default"))) int fstatat(int dirfd, const char* path, struct stat* st, int flags) noexcept {
  if (!relativeTo(dirfd, path)) {
    int r = statPlace(path, st);
    if (r != 1) return r;
  }
  using Fn = int (*)(int, const char*, struct stat*, int);
  static Fn pass = reinterpret_cast<Fn>(v5::sys::next("fstatat"));
  return pass ? pass(dirfd, path, st, flags) : fail(ENOSYS);
}

__attribute__((visibility("default"))) int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) noexcept {
  if (!relativeTo(dirfd, path)) {
    int r = statPlace(path, reinterpret_cast<struct stat*>(st));
    if (r != 1) return r;
  }
  using Fn = int (*)(int, const char*, struct stat64*, int);
  static Fn pass = reinterpret_cast<Fn>(v5::sys::next("fstatat64"));
  return pass ? pass(dirfd, path, st, flags) : fail(ENOSYS);
}

// A place that stats as ours resolves to its folded path without asking the system. With a null
// buffer the result is heap memory from strdup; a buffer too small gives ENAMETOOLONG.
__attribute__((visibility("default"))) char* __realpath_chk(const char* path, char* resolved, size_t size) noexcept {
  struct stat st;
  int r = statPlace(path, &st);
  if (r == 0) {
    std::string p = emu::foldPath(path);
    if (!resolved) return strdup(p.c_str());
    if (p.size() + 1 > size) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    std::memcpy(resolved, p.c_str(), p.size() + 1);
    return resolved;
  }
  // -1 from statPlace carries ENOENT for places under /dev/dvb that do not exist.
  if (r == -1) return nullptr;
  using Fn = char* (*)(const char*, char*, size_t);
  static Fn pass = reinterpret_cast<Fn>(v5::sys::next("__realpath_chk"));
  return pass ? pass(path, resolved, size) : nullptr;
}

__attribute__((visibility("default"))) char* realpath(const char* path, char* resolved) noexcept {
  struct stat st;
  int r = statPlace(path, &st);
  // Emulated places reuse the checked form with PATH_MAX as the buffer size.
  if (r == 0) return __realpath_chk(path, resolved, PATH_MAX);
  if (r == -1) return nullptr;
  using Fn = char* (*)(const char*, char*);
  static Fn pass = reinterpret_cast<Fn>(v5::sys::next("realpath"));
  return pass ? pass(path, resolved) : nullptr;
}

}  // extern "C"
