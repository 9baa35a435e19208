// The program's only door to the Linux file system: status, permissions,
// open files, unique files, rename, fsync, free space, working directory and
// environment. Every call a save makes (open, read, write, sync, truncate,
// link, rename, unlink, status, free space) goes through a FileSystem,
// which tests may replace (to make any one of them fail, or end the process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiplex {
namespace host {

// Every call that can fail returns 0 or the errno of the failure.

struct FileStatus {
  bool isDirectory = false;
  bool isRegular = false;
  int64_t size = 0;
  uint32_t mode = 0;  // permission bits (07777)
  uint32_t owner = 0, group = 0;
  uint64_t device = 0, inode = 0;
  uint64_t links = 1;      // hard links (names) of the file
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
};

// The same file, unchanged: size, modification time, device and inode agree.
inline bool SameStatus(const FileStatus& a, const FileStatus& b) {
  return a.size == b.size && a.modifiedNs == b.modifiedNs && a.device == b.device &&
         a.inode == b.inode;
}

// Follows symbolic links.
int Stat(const std::string& path, FileStatus* status);
// The status of an open file descriptor.
int StatDescriptor(int fd, FileStatus* status);
// The target of a symbolic link as stored in it (EINVAL: not a link).
int ReadLink(const std::string& path, std::string* target);

// The program's permission rules, applied even to root: a path may be
// read when it has a read bit set and the user may read it, written when it
// has a write bit set and the user may write it; a directory
// may be searched when it has an execute bit set and the user may search it.
bool MayRead(const std::string& path);
bool MayWrite(const std::string& path);
bool MaySearch(const std::string& path);

// The mode a newly created file gets (0666 less the umask).
uint32_t NewFileMode();

int Remove(const std::string& path);
int Rename(const std::string& from, const std::string& to);           // replaces `to`
int RenameNoReplace(const std::string& from, const std::string& to);  // EEXIST when `to` exists
// A second name for an existing file (a hard link); symbolic links are not followed.
int Link(const std::string& existing, const std::string& newName);
int SyncDirectory(const std::string& directory);

// Free bytes for the user on the file system holding `path` (statvfs).
int FreeBytes(const std::string& path, int64_t* bytes);

std::string CurrentDirectory();  // empty when it cannot be read
int ChangeDir(const std::string& path);

// The variable's value; empty when it is not set.
std::string GetEnv(const std::string& name);

// `prefix`, six letters and digits chosen at random, `suffix`: a name that
// is most likely new.
std::string UniqueName(const std::string& prefix, const std::string& suffix);

// How a file is opened.
enum class OpenMode {
  kRead,       // read only
  kWrite,      // write only, content kept
  kCreate,     // read/write, created or emptied (mode 0666 less the umask)
  kCreateNew,  // read/write, mode 0600; EEXIST when the name exists
  kUnnamed,    // read/write, mode 0600, without a name in the directory `path`
};

// Opens a regular file for reading: the descriptor, or -errno (EISDIR for a
// directory, EINVAL for a FIFO, device or socket). The opening itself never
// waits, not even for a FIFO without a writer.
int OpenRegularForReading(const std::string& path);

// The running program's own file, symbolic links resolved (/proc/self/exe);
// empty when the system does not tell.
std::string ProgramFile();

// An open file descriptor; closed when the object goes.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  int Open(const std::string& path, OpenMode mode);
  int OpenForReading(const std::string& path);  // a regular file only (OpenRegularForReading)
  int Create(const std::string& path);          // read/write, created or emptied
  int OpenForWriting(const std::string& path);  // write only, content kept
  // A new file of mode 0600 with a unique name: `prefix` (a directory
  // ending in "/" plus the start of the name), six letters, `suffix`.
  int CreateUnique(const std::string& prefix, const std::string& suffix, std::string* name);
  // A new file of mode 0600 in `directory` that has no name yet: a process
  // that ends before LinkAs leaves nothing behind. Fails (EOPNOTSUPP,
  // EISDIR, EINVAL, ...) where the file system cannot do so.
  int CreateUnnamed(const std::string& directory);
  // Gives the open file (made by CreateUnnamed) the name `path`, which must
  // not exist.
  int LinkAs(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // A name under which the open file (named or not) can be opened again
  // while this object holds it.
  std::string OpenName() const { return "/proc/self/fd/" + std::to_string(fd_); }
  // Reads up to `count` bytes; `*got` < count only at the end of the file.
  int ReadAt(int64_t offset, void* buffer, size_t count, size_t* got);
  // Writes all `count` bytes or fails.
  int WriteAt(int64_t offset, const void* buffer, size_t count);
  int Truncate(int64_t size);
  // Reserves the blocks for `size` bytes without changing the file's size;
  // file systems that cannot do so report success.
  int Reserve(int64_t size);
  int Sync();
  // Asks the system to start writing the bytes from `offset` on (`count`
  // of them) to the disk now, without waiting, so that a later Sync has
  // less left to wait for. A hint: nothing is lost or promised by it.
  void StartWriteBack(int64_t offset, int64_t count);
  int GetStatus(FileStatus* status);
  int SetMode(uint32_t mode);
  int SetOwner(uint32_t owner, uint32_t group);
  int Close();

 private:
  int fd_ = -1;
};

// From now on a write past the file-size limit (ulimit -f) fails with
// EFBIG, which callers handle like a full disk, instead of SIGXFSZ ending
// the program with the terminal left raw and a partial file behind.
void IgnoreFileSizeSignal();

// Every call that reaches the disk: File's and the free functions above go
// through it. The real one goes to Linux; a test installs another in its
// place. Each returns 0 or an errno.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, OpenMode mode, int* fd) = 0;
  virtual int Close(int fd) = 0;
  // One positioned read of up to `count` bytes; `*got` 0 at the end.
  virtual int Read(int fd, int64_t offset, void* buffer, size_t count, size_t* got) = 0;
  // All `count` bytes or a failure.
  virtual int Write(int fd, int64_t offset, const void* buffer, size_t count) = 0;
  virtual int Sync(int fd) = 0;
  // File::StartWriteBack's hint; a file system may ignore it.
  virtual void StartWriteBack(int /*fd*/, int64_t /*offset*/, int64_t /*count*/) {}
  virtual int Truncate(int fd, int64_t size) = 0;
  virtual int Reserve(int fd, int64_t size) = 0;
  virtual int Status(int fd, FileStatus* status) = 0;
  virtual int PathStatus(const std::string& path, FileStatus* status) = 0;
  virtual int Link(const std::string& existing, const std::string& newName) = 0;
  // Gives the open file (opened kUnnamed) the name `path`, which must not exist.
  virtual int LinkDescriptor(int fd, const std::string& path) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int SyncDirectory(const std::string& directory) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int FreeBytes(const std::string& path, int64_t* bytes) = 0;
  virtual int SetMode(int fd, uint32_t mode) = 0;
  virtual int SetOwner(int fd, uint32_t owner, uint32_t group) = 0;
  // The permission rule of MayWrite.
  virtual bool MayWrite(const std::string& path) = 0;
};

// Linux's own.
FileSystem& RealFileSystem();
// The file system the calls above go through; nullptr puts the real one back.
void SetFileSystem(FileSystem* fileSystem);

}  // namespace host
}  // namespace kiplex
