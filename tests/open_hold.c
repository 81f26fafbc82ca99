/* Loaded into a run with LD_PRELOAD by race_test.py: stops the whole
   process (SIGSTOP) just before its Nth open or openat call, N from
   QUENLARK_HOLD_OPEN, so the test can change the board at that moment and
   let the run go on with SIGCONT. The program itself has no such hook. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <sys/types.h>

static atomic_long calls;

static void hold_if_due(void) {
  static long due = -2;
  if (due == -2) {
    const char *text = getenv("QUENLARK_HOLD_OPEN");
    due = text ? atol(text) : -1;
  }
  if (atomic_fetch_add(&calls, 1) + 1 == due) raise(SIGSTOP);
}

static mode_t mode_of(int flags, va_list more) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
}

#define HELD_OPEN(name)                                                      \
  int name(const char *path, int flags, ...) {                              \
    va_list more;                                                            \
    va_start(more, flags);                                                   \
    mode_t mode = mode_of(flags, more);                                      \
    va_end(more);                                                            \
    static int (*real)(const char *, int, ...);                             \
    if (!real) real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, #name); \
    hold_if_due();                                                           \
    return real(path, flags, mode);                                          \
  }

#define HELD_OPENAT(name)                                                    \
  int name(int folder, const char *path, int flags, ...) {                  \
    va_list more;                                                            \
    va_start(more, flags);                                                   \
    mode_t mode = mode_of(flags, more);                                      \
    va_end(more);                                                            \
    static int (*real)(int, const char *, int, ...);                        \
    if (!real) real = (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, #name); \
    hold_if_due();                                                           \
    return real(folder, path, flags, mode);                                  \
  }

HELD_OPEN(open)
HELD_OPEN(open64)
HELD_OPENAT(openat)
HELD_OPENAT(openat64)
