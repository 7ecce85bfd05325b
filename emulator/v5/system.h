// The C library's own functions behind the ones the face interposes: the face's
// own calls must not come back into it.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

namespace v5::sys {

int open(const char* path, int flags, unsigned mode);
int openat(int dirfd, const char* path, int flags, unsigned mode);
int close(int fd);
int ioctl(int fd, unsigned long request, void* arg);
DIR* opendir(const char* path);
int access(const char* path, int mode);
int stat(const char* path, struct stat* st);
int lstat(const char* path, struct stat* st);
// The next definition of a symbol after this library (libudev's, for instance); nullptr if none.
void* next(const char* name);

}  // namespace v5::sys
