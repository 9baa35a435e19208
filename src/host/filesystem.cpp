#include "host/filesystem.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace kiplex {
namespace host {

namespace {

int ErrnoOr(int result) { return result == 0 ? 0 : errno; }

// The file system installed by a test; nullptr for the real one.
FileSystem* gFileSystem = nullptr;
FileSystem* Current() { return gFileSystem ? gFileSystem : &RealFileSystem(); }

void FillStatus(const struct stat& st, FileStatus* status) {
  status->isDirectory = S_ISDIR(st.st_mode);
  status->isRegular = S_ISREG(st.st_mode);
  status->size = st.st_size;
  status->mode = st.st_mode & 07777;
  status->owner = st.st_uid;
  status->group = st.st_gid;
  status->device = st.st_dev;
  status->inode = st.st_ino;
  status->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

int Stat(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int StatDescriptor(int fd, FileStatus* status) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int ReadLink(const std::string& path, std::string* target) {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= buffer.size()) return ENAMETOOLONG;
  target->assign(buffer.data(), static_cast<size_t>(n));
  return 0;
}

bool MayRead(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0444) != 0 &&
         access(path.c_str(), R_OK) == 0;
}

bool MayWrite(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
         access(path.c_str(), W_OK) == 0;
}

bool MaySearch(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0111) != 0 &&
         access(path.c_str(), X_OK) == 0;
}

uint32_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int Remove(const std::string& path) { return ErrnoOr(unlink(path.c_str())); }

int Rename(const std::string& from, const std::string& to) { return Current()->Rename(from, to); }

int Link(const std::string& existing, const std::string& newName) {
  return ErrnoOr(link(existing.c_str(), newName.c_str()));
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  return Current()->RenameNoReplace(from, to);
}

namespace {

int LinuxRenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse by itself: look first.
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return ErrnoOr(rename(from.c_str(), to.c_str()));
}

int LinuxSyncDirectory(const std::string& directory) {
  int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ErrnoOr(fsync(fd));
  // Some file systems cannot sync a directory; the rename stands all the same.
  if (error == EINVAL || error == EROFS) error = 0;
  close(fd);
  return error;
}

int LinuxFreeBytes(const std::string& path, int64_t* bytes) {
  struct statvfs vfs {};
  if (statvfs(path.empty() ? "." : path.c_str(), &vfs) != 0) return errno;
  *bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return 0;
}

int LinuxWrite(int fd, int64_t offset, const void* buffer, size_t count) {
  const char* at = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd, at + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

class LinuxFileSystem : public FileSystem {
 public:
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    return LinuxWrite(fd, offset, buffer, count);
  }
  int Sync(int fd) override { return ErrnoOr(fsync(fd)); }
  int SyncDirectory(const std::string& directory) override { return LinuxSyncDirectory(directory); }
  int Rename(const std::string& from, const std::string& to) override {
    return ErrnoOr(rename(from.c_str(), to.c_str()));
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return LinuxRenameNoReplace(from, to);
  }
  int FreeBytes(const std::string& path, int64_t* bytes) override {
    return LinuxFreeBytes(path, bytes);
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static LinuxFileSystem real;
  return real;
}

void SetFileSystem(FileSystem* fileSystem) { gFileSystem = fileSystem; }

int SyncDirectory(const std::string& directory) { return Current()->SyncDirectory(directory); }

int FreeBytes(const std::string& path, int64_t* bytes) { return Current()->FreeBytes(path, bytes); }

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "";
  return buffer.data();
}

int ChangeDir(const std::string& path) { return ErrnoOr(chdir(path.c_str())); }

std::string GetEnv(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value == nullptr ? "" : value;
}

std::string ProgramFile() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int OpenRegularForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -errno;
  struct stat st;
  int error = fstat(fd, &st) != 0   ? errno
              : S_ISDIR(st.st_mode) ? EISDIR
              : S_ISREG(st.st_mode) ? 0
                                    : EINVAL;
  if (error == 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error == 0) return fd;
  close(fd);
  return -error;
}

int File::OpenForReading(const std::string& path) {
  Close();
  const int fd = OpenRegularForReading(path);
  if (fd < 0) return -fd;
  fd_ = fd;
  return 0;
}

int File::Create(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ < 0 ? errno : 0;
}

int File::OpenForWriting(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

int File::CreateUnnamed(const std::string& directory) {
  Close();
  fd_ = open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd_ < 0 ? errno : 0;
}

int File::LinkAs(const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int File::CreateUnique(const std::string& prefix, std::string* name) {
  Close();
  std::string pattern = prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) return errno;
  *name = buffer.data();
  return 0;
}

int File::ReadAt(int64_t offset, void* buffer, size_t count, size_t* got) {
  char* at = static_cast<char*>(buffer);
  *got = 0;
  while (*got < count) {
    ssize_t n = pread(fd_, at + *got, count - *got, offset + static_cast<int64_t>(*got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return 0;
}

int File::WriteAt(int64_t offset, const void* buffer, size_t count) {
  return Current()->Write(fd_, offset, buffer, count);
}

int File::Truncate(int64_t size) { return ErrnoOr(ftruncate(fd_, size)); }

int File::Reserve(int64_t size) {
  if (size <= 0) return 0;
  if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

int File::Sync() { return Current()->Sync(fd_); }

int File::GetStatus(FileStatus* status) {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int File::SetMode(uint32_t mode) { return ErrnoOr(fchmod(fd_, mode)); }

int File::SetOwner(uint32_t owner, uint32_t group) { return ErrnoOr(fchown(fd_, owner, group)); }

int File::Close() {
  if (fd_ < 0) return 0;
  int error = ErrnoOr(close(fd_));
  fd_ = -1;
  return error;
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace host
}  // namespace kiplex
