// A preloaded library that makes one chosen file operation fail, for the fault-injection
// harness. Only operations on paths under VT_FAULT_ROOT count. Settings (environment):
//   VT_FAULT_ROOT   the folder whose files are watched (required; nothing counts without it)
//   VT_FAULT_KIND   write | fsync | rename | open
//   VT_FAULT_AT     the number (from 1) of the operation of that kind that fails; 0 only counts
//   VT_FAULT_ERRNO  the error it fails with (a number, e.g. 28 ENOSPC or 5 EIO)
//   VT_FAULT_STICKY 1: every later operation of that kind fails too (a disk that stays full)
//   VT_FAULT_FD     a descriptor that gets "fault <kind> <n>" when a fault fires and, at exit,
//                   "count <kind> <n>" for each kind
// Covered: open, open64, openat, openat64, __open_2, __open64_2, creat, creat64, fopen, fopen64
// (open); write, pwrite, pwrite64, writev, pwritev, fwrite (write); fsync, fdatasync (fsync);
// rename, renameat, renameat2 (rename). Data that stdio writes on its own (at fflush or fclose)
// does not go through these and is never failed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// kKinds sizes the tables. kNames must follow the enum's order, because Init maps the text of
// VT_FAULT_KIND to an index and Say prints names by index.
enum Kind { kOpen, kWrite, kFsync, kRename, kKinds };
static const char* const kNames[kKinds] = {"open", "write", "fsync", "rename"};

// The root prefix is copied once at Init. A g_rootLen of 0 means no usable root was given, and
// then no operation is watched or counted.
static char g_root[4096];
static size_t g_rootLen;
// A kind of -1 (missing or unknown) never matches any kind, so nothing fails but counting still
// goes on. A g_at of 0 means count only. g_errno stays EIO unless VT_FAULT_ERRNO is a positive
// number: 28 gives 28, while "abc" gives 0 and leaves EIO.
static int g_kind = -1;
static long g_at;
static int g_errno = EIO;
static int g_sticky;
static int g_fd = -1;
static long g_counts[kKinds];
// Init reads the environment once, lazily, on the first wrapped call or at exit; every wrapper
// reaches it through Fail.
static int g_ready;

// Kept apart so Say can write reports through libc directly, past this library's write, so report
// lines are never counted or failed themselves.
static ssize_t (*real_write)(int, const void*, size_t);

// RTLD_NEXT skips this library and finds the next definition of the symbol, libc's when preloaded.
static void* Real(const char* name) { return dlsym(RTLD_NEXT, name); }

static void Init(void) {
  if (g_ready) return;
  real_write = (ssize_t(*)(int, const void*, size_t))Real("write");
  const char* root = getenv("VT_FAULT_ROOT");
  // The root is accepted only if it is absolute and fits with its terminator; otherwise g_rootLen
  // stays 0.
  if (root != NULL && *root == '/' && strlen(root) < sizeof g_root) {
    strcpy(g_root, root);
    g_rootLen = strlen(g_root);
  }
  const char* kind = getenv("VT_FAULT_KIND");
  for (int k = 0; kind != NULL && k < kKinds; ++k)
    if (strcmp(kind, kNames[k]) == 0) g_kind = k;
  const char* at = getenv("VT_FAULT_AT");
  g_at = at != NULL ? atol(at) : 0;
  const char* e = getenv("VT_FAULT_ERRNO");
  if (e != NULL && atoi(e) > 0) g_errno = atoi(e);
  const char* sticky = getenv("VT_FAULT_STICKY");
  g_sticky = sticky != NULL && strcmp(sticky, "1") == 0;
  const char* fd = getenv("VT_FAULT_FD");
  g_fd = fd != NULL ? atoi(fd) : -1;
  g_ready = 1;
}

// Writes one report line such as "fault write 3" to g_fd, and nothing when no descriptor was
// given.
static void Say(const char* what, int kind, long n) {
  if (g_fd < 0 || real_write == NULL) return;
  char line[64];
  const int len = snprintf(line, sizeof line, "%s %s %ld\n", what, kNames[kind], n);
  if (len > 0) real_write(g_fd, line, (size_t)len);
}

// Runs as the library unloads at exit and prints one "count <kind> <n>" line per kind in enum
// order, 0 for kinds never seen; the harness reads these as totals.
__attribute__((destructor)) static void Counts(void) {
  Init();
  for (int k = 0; k < kKinds; ++k) Say("count", k, g_counts[k]);
}

// An absolute path is watched when it starts with the root. A relative path is judged by the
// current directory instead, since it is not joined to it.
static int UnderRoot(const char* path) {
  if (g_rootLen == 0 || path == NULL) return 0;
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == NULL) return 0;
    return strncmp(cwd, g_root, g_rootLen) == 0;
  }
  return strncmp(path, g_root, g_rootLen) == 0;
}

// The descriptor's path is read back through its /proc/self/fd link. readlink does not terminate
// the string, hence the explicit terminator. Pipes and sockets resolve to names that do not start
// with the root, so they are never watched.
static int FdUnderRoot(int fd) {
  if (g_rootLen == 0 || fd < 0) return 0;
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return strncmp(target, g_root, g_rootLen) == 0;
}

// Counts one operation of kind; nonzero when it is to fail (errno is then set).
static int Fail(int kind, int watched) {
  // Only watched operations are counted, so VT_FAULT_AT numbers operations under the root alone.
  // Every kind is counted, even when it is not the chosen one, so the exit counts stay complete.
  // With AT=3 the third one fails; with STICKY=1 the fourth and all later ones fail too.
  Init();
  if (!watched) return 0;
  const long n = ++g_counts[kind];
  if (kind != g_kind || g_at <= 0) return 0;
  if (n == g_at || (g_sticky && n > g_at)) {
    Say("fault", kind, n);
    errno = g_errno;
    return 1;
  }
  return 0;
}

// A mode argument is passed only with O_CREAT or O_TMPFILE, so it is read only then. O_TMPFILE is
// tested as a whole because it includes the O_DIRECTORY bit.
static int OpenMode(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, int) : 0;
}

// Each expansion defines a public function that takes the place of libc's when preloaded. The real
// function is looked up on the first call and cached in a function-local static. A failure returns
// -1 with errno set by Fail, and libc is never called.
#define OPEN_LIKE(name)                                                   \
  int name(const char* path, int flags, ...) {                            \
    va_list ap;                                                           \
    va_start(ap, flags);                                                  \
    const int mode = OpenMode(flags, ap);                                 \
    va_end(ap);                                                           \
    if (Fail(kOpen, UnderRoot(path))) return -1;                          \
    static int (*real)(const char*, int, ...);                            \
    if (real == NULL) real = (int (*)(const char*, int, ...))Real(#name); \
    return real(path, flags, mode);                                       \
  }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                      \
  int name(int dirfd, const char* path, int flags, ...) {                      \
    va_list ap;                                                                \
    va_start(ap, flags);                                                       \
    const int mode = OpenMode(flags, ap);                                      \
    va_end(ap);                                                                \
    if (Fail(kOpen, UnderRoot(path))) return -1;                               \
    static int (*real)(int, const char*, int, ...);                            \
    if (real == NULL) real = (int (*)(int, const char*, int, ...))Real(#name); \
    return real(dirfd, path, flags, mode);                                     \
  }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

int __open_2(const char* path, int flags) {
  // These fortified entry points take no mode, so they only need the path check.
  if (Fail(kOpen, UnderRoot(path))) return -1;
  static int (*real)(const char*, int);
  if (real == NULL) real = (int (*)(const char*, int))Real("__open_2");
  return real(path, flags);
}
int __open64_2(const char* path, int flags) {
  if (Fail(kOpen, UnderRoot(path))) return -1;
  static int (*real)(const char*, int);
  if (real == NULL) real = (int (*)(const char*, int))Real("__open64_2");
  return real(path, flags);
}
// creat goes through this library's open, so it is counted once, as an open.
int creat(const char* path, mode_t mode) { return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) {
  return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

#define FOPEN_LIKE(name)                                                         \
  FILE* name(const char* path, const char* mode) {                               \
    if (Fail(kOpen, UnderRoot(path))) return NULL;                               \
    static FILE* (*real)(const char*, const char*);                              \
    if (real == NULL) real = (FILE * (*)(const char*, const char*)) Real(#name); \
    return real(path, mode);                                                     \
  }
FOPEN_LIKE(fopen)
FOPEN_LIKE(fopen64)

ssize_t write(int fd, const void* buf, size_t n) {
  // Fail runs Init first, so real_write is set before it is used here.
  if (Fail(kWrite, FdUnderRoot(fd))) return -1;
  return real_write(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  if (Fail(kWrite, FdUnderRoot(fd))) return -1;
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t, off_t))Real("pwrite");
  return real(fd, buf, n, off);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  if (Fail(kWrite, FdUnderRoot(fd))) return -1;
  static ssize_t (*real)(int, const void*, size_t, off64_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t, off64_t))Real("pwrite64");
  return real(fd, buf, n, off);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
  if (Fail(kWrite, FdUnderRoot(fd))) return -1;
  static ssize_t (*real)(int, const struct iovec*, int);
  if (real == NULL) real = (ssize_t(*)(int, const struct iovec*, int))Real("writev");
  return real(fd, iov, count);
}
ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t off) {
  if (Fail(kWrite, FdUnderRoot(fd))) return -1;
  static ssize_t (*real)(int, const struct iovec*, int, off_t);
  if (real == NULL) real = (ssize_t(*)(int, const struct iovec*, int, off_t))Real("pwritev");
  return real(fd, iov, count, off);
}
size_t fwrite(const void* buf, size_t size, size_t count, FILE* stream) {
  // fileno gives the stream's descriptor, so a stream's writes are judged by the path of its file.
  if (Fail(kWrite, FdUnderRoot(fileno(stream)))) {
    stream->_flags |= 0x20;  // the stream's error indicator (_IO_ERR_SEEN), as a failed write sets
    return 0;
  }
  static size_t (*real)(const void*, size_t, size_t, FILE*);
  if (real == NULL) real = (size_t(*)(const void*, size_t, size_t, FILE*))Real("fwrite");
  return real(buf, size, count, stream);
}

// fsync and fdatasync share the fsync count.
int fsync(int fd) {
  if (Fail(kFsync, FdUnderRoot(fd))) return -1;
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))Real("fsync");
  return real(fd);
}
int fdatasync(int fd) {
  if (Fail(kFsync, FdUnderRoot(fd))) return -1;
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))Real("fdatasync");
  return real(fd);
}

int rename(const char* from, const char* to) {
  // A rename is watched when either name falls under the root.
  if (Fail(kRename, UnderRoot(from) || UnderRoot(to))) return -1;
  static int (*real)(const char*, const char*);
  if (real == NULL) real = (int (*)(const char*, const char*))Real("rename");
  return real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (Fail(kRename, UnderRoot(from) || UnderRoot(to))) return -1;
  static int (*real)(int, const char*, int, const char*);
  if (real == NULL) real = (int (*)(int, const char*, int, const char*))Real("renameat");
  return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (Fail(kRename, UnderRoot(from) || UnderRoot(to))) return -1;
  static int (*real)(int, const char*, int, const char*, unsigned);
  if (real == NULL) real = (int (*)(int, const char*, int, const char*, unsigned))Real("renameat2");
  return real(fromDir, from, toDir, to, flags);
}
