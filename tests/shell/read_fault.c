/* A disk that fails reading, for the tests of korvex: loaded with LD_PRELOAD, it makes every read of the
 * file whose path ends in KV_FAULT_READ's name fail with EIO at and after the offset given after the last
 * colon ("M.FPT:512": the memo file's blocks, not its header). Without KV_FAULT_READ it reads as always. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int Faulty(int fd, off_t off) {
  const char* spec = getenv("KV_FAULT_READ");
  if (!spec || !*spec) return 0;
  const char* colon = strrchr(spec, ':');
  const size_t len = colon ? (size_t)(colon - spec) : strlen(spec);
  const long long from = colon ? atoll(colon + 1) : 0;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0 || (size_t)n < len) return 0;
  path[n] = 0;
  return memcmp(path + n - len, spec, len) == 0 && (long long)off >= from;
}

ssize_t pread(int fd, void* buf, size_t count, off_t off) {
  static ssize_t (*real)(int, void*, size_t, off_t) = NULL;
  if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  if (Faulty(fd, off)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buf, count, off);
}

ssize_t pread64(int fd, void* buf, size_t count, off_t off) {
  static ssize_t (*real)(int, void*, size_t, off_t) = NULL;
  if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
  if (Faulty(fd, off)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buf, count, off);
}
