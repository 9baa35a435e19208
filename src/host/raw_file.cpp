#include "host/raw_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kiplex {

int RawInputFile::Open(const std::string& path) {
  Close();
  const int fd = host::OpenRegularForReading(path);
  if (fd < 0) return -fd;
  fd_ = fd;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return 0;
}

void RawInputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long RawInputFile::Read(char* buf, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
  }
}

int RawInputFile::Seek(int64_t offset) {
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace kiplex
