/*
 * Points descriptors 1 and 2 at a nameless temporary file, then puts them back and copies the file
 * to the terminal. gHoldFd doubles as the flag that holding is on, so a repeated call of either
 * function does nothing.
 */
#include "host/held_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace kiplex {

namespace {

int gHoldFd = -1;
int gSaved[3] = {-1, -1, -1};  // the real stdout (1) and stderr (2)

int OpenHoldFile() {
  const char* dir = std::getenv("TMPDIR");
#ifdef O_TMPFILE
  int fd = open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::FILE* f = std::tmpfile();
  if (!f) return -1;
  // fclose closes the stream's own descriptor; the duplicate keeps the file alive.
  const int fd2 = dup(fileno(f));
  std::fclose(f);
  return fd2;
}

void WriteAll(int fd, const char* data, ssize_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, static_cast<size_t>(n));
    if (w <= 0) return;
    data += w;
    n -= w;
  }
}

}  // namespace

void HoldOutput() {
  if (gHoldFd >= 0) return;
  const bool out = isatty(1), err = isatty(2);
  if (!out && !err) return;
  gHoldFd = OpenHoldFile();
  if (gHoldFd < 0) return;
  // Text buffered earlier must go out before the switch, or it would land in the hold file.
  std::fflush(stdout);
  std::fflush(stderr);
  for (int fd : {1, 2}) {
    if (!(fd == 1 ? out : err)) continue;
    gSaved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (gSaved[fd] >= 0) dup2(gHoldFd, fd);
  }
}

void ReleaseOutput(bool flush) {
  if (gHoldFd < 0) return;
  if (flush) {
    std::fflush(stdout);
    std::fflush(stderr);
  }
  int target = -1;
  for (int fd : {1, 2}) {
    if (gSaved[fd] < 0) continue;
    dup2(gSaved[fd], fd);
    close(gSaved[fd]);
    gSaved[fd] = -1;
    // Both streams share the hold file, so its text goes to one of them, stdout if it was held.
    if (target < 0) target = fd;
  }
  if (target >= 0 && lseek(gHoldFd, 0, SEEK_SET) == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(gHoldFd, buf, sizeof buf)) > 0) WriteAll(target, buf, n);
  }
  close(gHoldFd);
  gHoldFd = -1;
}

}  // namespace kiplex
