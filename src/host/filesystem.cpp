/*
 * Carries out the program's file work on Linux, passing most failures back as errno numbers. File
 * and many of the free functions hand their calls to the current FileSystem, which is the wrapper
 * over Linux system calls unless another one is installed; reading links, the read and search
 * checks, the working directory and the environment go straight to the system. The current one is
 * a single process-wide pointer looked up at each call, so a change also affects File objects that
 * are already open. File owns one descriptor and adds to the raw calls the repeated reads, the
 * retries for unique names and the closing.
 */
#include "host/filesystem.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

namespace kiplex {
namespace host {

namespace {

// The system call is the argument and so has finished before errno is read; nothing may come
// between the two that could change errno.
int ErrnoOr(int result) { return result == 0 ? 0 : errno; }

// The file system installed by a test; nullptr for the real one.
FileSystem* gFileSystem = nullptr;
FileSystem* Current() { return gFileSystem ? gFileSystem : &RealFileSystem(); }

// The mode keeps only the permission, set-id and sticky bits: 0100644 from the system becomes
// 0644. A time of 2 s and 5 ns becomes 2000000005; the cast makes the product 64 bits wide
// whatever the size of the system's time type.
void FillStatus(const struct stat& st, FileStatus* status) {
  status->isDirectory = S_ISDIR(st.st_mode);
  status->isRegular = S_ISREG(st.st_mode);
  status->size = st.st_size;
  status->mode = st.st_mode & 07777;
  status->owner = st.st_uid;
  status->group = st.st_gid;
  status->device = st.st_dev;
  status->inode = st.st_ino;
  status->links = st.st_nlink;
  status->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

int Stat(const std::string& path, FileStatus* status) {
  return Current()->PathStatus(path, status);
}

int StatDescriptor(int fd, FileStatus* status) { return Current()->Status(fd, status); }

// readlink cuts a long target short without an error and adds no terminating zero. A completely
// filled buffer is therefore taken as too long, and the string is built from the returned length.
// `target` is left alone on failure.
int ReadLink(const std::string& path, std::string* target) {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= buffer.size()) return ENAMETOOLONG;
  target->assign(buffer.data(), static_cast<size_t>(n));
  return 0;
}

// access alone would say yes to root whatever the mode, so the mode bits are tested as well: a
// file of mode 0200 is refused even to root.
bool MayRead(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0444) != 0 &&
         access(path.c_str(), R_OK) == 0;
}

bool MayWrite(const std::string& path) { return Current()->MayWrite(path); }

bool MaySearch(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0111) != 0 &&
         access(path.c_str(), X_OK) == 0;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. With a umask
// of 022 the result is 0666 & ~022 = 0644.
uint32_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int Remove(const std::string& path) { return Current()->Unlink(path); }

int Rename(const std::string& from, const std::string& to) { return Current()->Rename(from, to); }

int Link(const std::string& existing, const std::string& newName) {
  return Current()->Link(existing, newName);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  return Current()->RenameNoReplace(from, to);
}

namespace {

int LinuxRenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean that the kernel or the file system lacks the flag; others, EEXIST
  // among them, are the real answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse by itself: look first.
  struct stat st {};
  // lstat rather than stat, so that a symbolic link pointing nowhere still counts as an existing
  // name.
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return ErrnoOr(rename(from.c_str(), to.c_str()));
}

int LinuxSyncDirectory(const std::string& directory) {
  int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The error is kept in a variable before close, which could overwrite errno.
  int error = ErrnoOr(fsync(fd));
  // Some file systems cannot sync a directory; the rename stands all the same.
  if (error == EINVAL || error == EROFS) error = 0;
  close(fd);
  return error;
}

// Counts the blocks open to ordinary users (f_bavail), not those held back for root, in units of
// f_frsize: 1000 blocks of 4096 give 4096000 bytes.
int LinuxFreeBytes(const std::string& path, int64_t* bytes) {
  struct statvfs vfs {};
  if (statvfs(path.empty() ? "." : path.c_str(), &vfs) != 0) return errno;
  *bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return 0;
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped: if 6 of 10
// bytes are taken, the next call writes 4 at offset + 6. A signal before anything was written
// (EINTR) just repeats the call. After a failure, part of the bytes may already be in the file.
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

}  // namespace

int OpenRegularForReading(const std::string& path) {
  // O_NONBLOCK keeps open from waiting for a FIFO's writer. The type is checked on the descriptor,
  // not the path, so the file checked is the file opened.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -errno;
  struct stat st;
  int error = fstat(fd, &st) != 0   ? errno
              : S_ISDIR(st.st_mode) ? EISDIR
              : S_ISREG(st.st_mode) ? 0
                                    : EINVAL;
  if (error == 0) {
    // The flag was needed for the opening only; it is cleared so that the caller gets an ordinary
    // blocking descriptor.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error == 0) return fd;
  close(fd);
  return -error;
}

namespace {

// Turns the -errno of OpenRegularForReading into the positive errno used here. The other modes
// store open's result directly, so `*fd` is -1 when they fail.
int LinuxOpen(const std::string& path, OpenMode mode, int* fd) {
  switch (mode) {
    case OpenMode::kRead: {
      const int opened = OpenRegularForReading(path);
      if (opened < 0) return -opened;
      *fd = opened;
      return 0;
    }
    case OpenMode::kWrite: *fd = open(path.c_str(), O_WRONLY | O_CLOEXEC); break;
    case OpenMode::kCreate:
      *fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case OpenMode::kCreateNew:
      *fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      break;
    case OpenMode::kUnnamed:
      *fd = open(path.empty() ? "." : path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      break;
  }
  return *fd < 0 ? errno : 0;
}

// Repeats only after a signal. A short read is returned as it is; File::ReadAt does the
// collecting.
int LinuxRead(int fd, int64_t offset, void* buffer, size_t count, size_t* got) {
  for (;;) {
    ssize_t n = pread(fd, buffer, count, offset);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int LinuxStatus(int fd, FileStatus* status) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int LinuxPathStatus(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int LinuxReserve(int fd, int64_t size) {
  // fallocate rejects a length of zero with EINVAL, and there is nothing to reserve anyway.
  if (size <= 0) return 0;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

// The entry in /proc/self/fd is a symbolic link to the open file. AT_SYMLINK_FOLLOW makes linkat
// name that file; without it the call would try to link the entry itself. An existing `path` gives
// EEXIST.
int LinuxLinkDescriptor(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ErrnoOr(linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
}

// One sync of a file being written runs behind the program, on a thread of
// its own with a descriptor of its own, so that the disk takes the content
// while more of it is written and the sync that counts has little left.
// A hint that comes while one runs only starts the write-out.
std::atomic<bool> gSyncBehind{false};

void SyncBehind(int fd) {
  bool idle = false;
  // Only the caller that turns the flag from false to true goes on. From here each way out must
  // clear it, or no later sync would ever start.
  if (!gSyncBehind.compare_exchange_strong(idle, true)) return;
  // The thread needs its own descriptor because the caller may close `fd` while the sync still
  // runs.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    gSyncBehind = false;
    return;
  }
  // The thread takes no signals: they stay with the program's own thread.
  sigset_t all, before;
  sigfillset(&all);
  // A new thread inherits the signal mask of its creator, so signals are blocked before the thread
  // starts and the old mask is restored afterwards, also when starting it failed.
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    std::thread([own] {
      fdatasync(own);
      close(own);
      gSyncBehind = false;
    }).detach();
  } catch (const std::system_error&) {
    close(own);
    gSyncBehind = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Holds no data of its own; descriptors come in with each call, so one object serves the whole
// program.
class LinuxFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode, int* fd) override {
    return LinuxOpen(path, mode, fd);
  }
  int Close(int fd) override { return ErrnoOr(close(fd)); }
  int Read(int fd, int64_t offset, void* buffer, size_t count, size_t* got) override {
    return LinuxRead(fd, offset, buffer, count, got);
  }
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    return LinuxWrite(fd, offset, buffer, count);
  }
  int Sync(int fd) override { return ErrnoOr(fsync(fd)); }
  // The first call starts writing the given range without waiting for it to finish; the second
  // syncs the file's data on a thread, unless such a sync is already running.
  void StartWriteBack(int fd, int64_t offset, int64_t count) override {
    sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
    SyncBehind(fd);
  }
  int Truncate(int fd, int64_t size) override { return ErrnoOr(ftruncate(fd, size)); }
  int Reserve(int fd, int64_t size) override { return LinuxReserve(fd, size); }
  int Status(int fd, FileStatus* status) override { return LinuxStatus(fd, status); }
  int PathStatus(const std::string& path, FileStatus* status) override {
    return LinuxPathStatus(path, status);
  }
  int Link(const std::string& existing, const std::string& newName) override {
    return ErrnoOr(link(existing.c_str(), newName.c_str()));
  }
  int LinkDescriptor(int fd, const std::string& path) override {
    return LinuxLinkDescriptor(fd, path);
  }
  int Unlink(const std::string& path) override { return ErrnoOr(unlink(path.c_str())); }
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
  int SetMode(int fd, uint32_t mode) override { return ErrnoOr(fchmod(fd, mode)); }
  int SetOwner(int fd, uint32_t owner, uint32_t group) override {
    return ErrnoOr(fchown(fd, owner, group));
  }
  bool MayWrite(const std::string& path) override {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
           access(path.c_str(), W_OK) == 0;
  }
};

}  // namespace

// Built on first use, so it is ready even when called while other static objects are being set up.
FileSystem& RealFileSystem() {
  static LinuxFileSystem real;
  return real;
}

// Only the pointer is kept: the caller still owns the object, which must live until another or
// nullptr is installed.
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

// A completely filled buffer may hold a cut-off path, so it counts as unknown.
std::string ProgramFile() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

File::~File() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning an object to itself would close its own file.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// The file held before is closed first, so after a failed Open the object holds none.
int File::Open(const std::string& path, OpenMode mode) {
  Close();
  int fd = -1;
  const int error = Current()->Open(path, mode, &fd);
  if (error == 0) fd_ = fd;
  return error;
}

int File::OpenForReading(const std::string& path) { return Open(path, OpenMode::kRead); }

int File::Create(const std::string& path) { return Open(path, OpenMode::kCreate); }

int File::OpenForWriting(const std::string& path) { return Open(path, OpenMode::kWrite); }

int File::CreateUnnamed(const std::string& directory) {
  return Open(directory.empty() ? "." : directory, OpenMode::kUnnamed);
}

int File::LinkAs(const std::string& path) { return Current()->LinkDescriptor(fd_, path); }

// The state lives on between calls and takes in the clock's nanoseconds, so names differ between
// calls even if the clock stands still. Each letter uses the state from a higher bit on, starting
// at bit 10 because the low bits of such a generator vary least. The array's closing zero is left
// out of the 62 choices: a shifted value of 63 gives 63 % 62 = 1, the letter b.
std::string UniqueName(const std::string& prefix, const std::string& suffix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t state = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^
                          static_cast<uint64_t>(time(nullptr));
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  state = (state ^ static_cast<uint64_t>(now.tv_nsec)) * 6364136223846793005ull +
          1442695040888963407ull;
  std::string name = prefix;
  for (int i = 0, shift = 10; i < 6; ++i, shift += 6)
    name += kLetters[(state >> shift) % (sizeof kLetters - 1)];
  return name + suffix;
}

// kCreateNew checks and creates in one step, so no file of that name can be overwritten. Only
// EEXIST leads to another try, at most 100 in all; `name` is set on success alone.
int File::CreateUnique(const std::string& prefix, const std::string& suffix, std::string* name) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string candidate = UniqueName(prefix, suffix);
    error = Open(candidate, OpenMode::kCreateNew);
    if (error == 0) *name = candidate;
  }
  return error;
}

// Reads until the buffer is full or a read gives 0 bytes. With 60 bytes left and 100 asked for,
// the first read may give 60 and the next 0: the result is 0 with `*got` 60. On an error `*got`
// tells how much came before it.
int File::ReadAt(int64_t offset, void* buffer, size_t count, size_t* got) {
  char* at = static_cast<char*>(buffer);
  *got = 0;
  while (*got < count) {
    size_t n = 0;
    if (int error =
            Current()->Read(fd_, offset + static_cast<int64_t>(*got), at + *got, count - *got, &n))
      return error;
    if (n == 0) break;
    *got += n;
  }
  return 0;
}

int File::WriteAt(int64_t offset, const void* buffer, size_t count) {
  return Current()->Write(fd_, offset, buffer, count);
}

int File::Truncate(int64_t size) { return Current()->Truncate(fd_, size); }

int File::Reserve(int64_t size) { return Current()->Reserve(fd_, size); }

int File::Sync() { return Current()->Sync(fd_); }
void File::StartWriteBack(int64_t offset, int64_t count) {
  Current()->StartWriteBack(fd_, offset, count);
}

int File::GetStatus(FileStatus* status) { return Current()->Status(fd_, status); }

int File::SetMode(uint32_t mode) { return Current()->SetMode(fd_, mode); }

int File::SetOwner(uint32_t owner, uint32_t group) {
  return Current()->SetOwner(fd_, owner, group);
}

// Closing twice does no harm. The member is cleared before the call, so a failed close is not
// repeated: Linux may have freed the number already, and another file could be using it.
int File::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  return Current()->Close(fd);
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace host
}  // namespace kiplex
