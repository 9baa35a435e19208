// The file system of the tests: the real one, except that the `nth` call of
// a kind from now on (1 = the next one) and every later one fail with
// `error`, or the `nth` call of any kind alone fails (or runs a hook, such
// as ending the process), and free space can be made up, until ClearFaults.
// Writes are File::WriteAt; syncs are File::Sync and SyncDirectory.
// Installed on the first fault and left in place: with no fault planned it
// passes through.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "host/filesystem.h"

namespace kiplex {
namespace host {

// The real file system, call for call: the base of the tests' own, which
// change only what they override.
class PassThroughFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode, int* fd) override {
    return RealFileSystem().Open(path, mode, fd);
  }
  int Close(int fd) override { return RealFileSystem().Close(fd); }
  int Read(int fd, int64_t offset, void* buffer, size_t count, size_t* got) override {
    return RealFileSystem().Read(fd, offset, buffer, count, got);
  }
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    return RealFileSystem().Write(fd, offset, buffer, count);
  }
  int Sync(int fd) override { return RealFileSystem().Sync(fd); }
  int Truncate(int fd, int64_t size) override { return RealFileSystem().Truncate(fd, size); }
  int Reserve(int fd, int64_t size) override { return RealFileSystem().Reserve(fd, size); }
  int Status(int fd, FileStatus* status) override { return RealFileSystem().Status(fd, status); }
  int PathStatus(const std::string& path, FileStatus* status) override {
    return RealFileSystem().PathStatus(path, status);
  }
  int Link(const std::string& existing, const std::string& newName) override {
    return RealFileSystem().Link(existing, newName);
  }
  int LinkDescriptor(int fd, const std::string& path) override {
    return RealFileSystem().LinkDescriptor(fd, path);
  }
  int Unlink(const std::string& path) override { return RealFileSystem().Unlink(path); }
  int SyncDirectory(const std::string& directory) override {
    return RealFileSystem().SyncDirectory(directory);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return RealFileSystem().Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return RealFileSystem().RenameNoReplace(from, to);
  }
  int FreeBytes(const std::string& path, int64_t* bytes) override {
    return RealFileSystem().FreeBytes(path, bytes);
  }
  int SetMode(int fd, uint32_t mode) override { return RealFileSystem().SetMode(fd, mode); }
  int SetOwner(int fd, uint32_t owner, uint32_t group) override {
    return RealFileSystem().SetOwner(fd, owner, group);
  }
  bool MayWrite(const std::string& path) override { return RealFileSystem().MayWrite(path); }
};

// A file system that makes no hard links (as some drives cannot), refuses
// the first rename to one name, or makes no new files, as a test asks.
class RefusingFileSystem : public PassThroughFileSystem {
 public:
  bool refuseLinks = false, refuseNewFiles = false;
  std::string refuseFirstRenameTo;
  int Link(const std::string& existing, const std::string& newName) override {
    return refuseLinks ? EPERM : PassThroughFileSystem::Link(existing, newName);
  }
  int Open(const std::string& path, OpenMode mode, int* fd) override {
    if (refuseNewFiles && (mode == OpenMode::kUnnamed || mode == OpenMode::kCreateNew))
      return ENOSPC;
    return PassThroughFileSystem::Open(path, mode, fd);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (!refuseFirstRenameTo.empty() && to == refuseFirstRenameTo) {
      refuseFirstRenameTo.clear();
      return EIO;
    }
    return PassThroughFileSystem::Rename(from, to);
  }
};

enum class FaultOp { kWrite, kRename, kSync };

class FaultyFileSystem : public PassThroughFileSystem {
 public:
  void Inject(FaultOp op, int nth, int error) { faults_[static_cast<int>(op)] = {nth, error}; }
  // Counts every call from now on (but Close); the `nth` alone fails with
  // `error`, or runs `hook` first when one is given.
  void FailCall(int nth, int error, std::function<void()> hook = nullptr) {
    calls_ = 0;
    failAt_ = nth;
    callError_ = error;
    hook_ = std::move(hook);
  }
  // The calls counted since FailCall.
  int Calls() const { return calls_; }
  // The call that was failed, and its path where it has one.
  const std::string& FailedCall() const { return failed_; }
  void FakeFreeSpace(int64_t bytes) {
    freeSpaceFaked_ = true;
    fakeFreeSpace_ = bytes;
  }
  void Clear() {
    for (Fault& fault : faults_) fault = Fault{};
    freeSpaceFaked_ = false;
    failAt_ = 0;
    hook_ = nullptr;
  }

  int Open(const std::string& path, OpenMode mode, int* fd) override {
    if (int error = Counted("Open", path)) return error;
    return RealFileSystem().Open(path, mode, fd);
  }
  int Read(int fd, int64_t offset, void* buffer, size_t count, size_t* got) override {
    if (int error = Counted("Read", "")) return error;
    return RealFileSystem().Read(fd, offset, buffer, count, got);
  }
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    if (int error = Counted("Write", "")) return error;
    if (int error = Injected(FaultOp::kWrite)) return error;
    return RealFileSystem().Write(fd, offset, buffer, count);
  }
  int Sync(int fd) override {
    if (int error = Counted("Sync", "")) return error;
    if (int error = Injected(FaultOp::kSync)) return error;
    return RealFileSystem().Sync(fd);
  }
  int Truncate(int fd, int64_t size) override {
    if (int error = Counted("Truncate", "")) return error;
    return RealFileSystem().Truncate(fd, size);
  }
  int Reserve(int fd, int64_t size) override {
    if (int error = Counted("Reserve", "")) return error;
    return RealFileSystem().Reserve(fd, size);
  }
  int Status(int fd, FileStatus* status) override {
    if (int error = Counted("Status", "")) return error;
    return RealFileSystem().Status(fd, status);
  }
  int PathStatus(const std::string& path, FileStatus* status) override {
    if (int error = Counted("PathStatus", path)) return error;
    return RealFileSystem().PathStatus(path, status);
  }
  int Link(const std::string& existing, const std::string& newName) override {
    if (int error = Counted("Link", newName)) return error;
    return RealFileSystem().Link(existing, newName);
  }
  int LinkDescriptor(int fd, const std::string& path) override {
    if (int error = Counted("LinkDescriptor", path)) return error;
    return RealFileSystem().LinkDescriptor(fd, path);
  }
  int Unlink(const std::string& path) override {
    if (int error = Counted("Unlink", path)) return error;
    return RealFileSystem().Unlink(path);
  }
  int SyncDirectory(const std::string& directory) override {
    if (int error = Counted("SyncDirectory", directory)) return error;
    if (int error = Injected(FaultOp::kSync)) return error;
    return RealFileSystem().SyncDirectory(directory);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (int error = Counted("Rename", to)) return error;
    if (int error = Injected(FaultOp::kRename)) return error;
    return RealFileSystem().Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (int error = Counted("RenameNoReplace", to)) return error;
    if (int error = Injected(FaultOp::kRename)) return error;
    return RealFileSystem().RenameNoReplace(from, to);
  }
  int FreeBytes(const std::string& path, int64_t* bytes) override {
    if (int error = Counted("FreeBytes", path)) return error;
    const int error = RealFileSystem().FreeBytes(path, bytes);
    if (error == 0 && freeSpaceFaked_) *bytes = fakeFreeSpace_;
    return error;
  }
  int SetMode(int fd, uint32_t mode) override {
    if (int error = Counted("SetMode", "")) return error;
    return RealFileSystem().SetMode(fd, mode);
  }
  int SetOwner(int fd, uint32_t owner, uint32_t group) override {
    if (int error = Counted("SetOwner", "")) return error;
    return RealFileSystem().SetOwner(fd, owner, group);
  }

 private:
  struct Fault {
    int countdown = 0;  // 0 = no fault planned
    int error = 0;
  };
  // Whether this call of the kind is one the test wants to fail; then errno.
  int Injected(FaultOp op) {
    Fault& fault = faults_[static_cast<int>(op)];
    if (fault.countdown == 0) return 0;
    if (fault.countdown > 1) {
      --fault.countdown;
      return 0;
    }
    return fault.error;
  }
  // Whether this call, counted, is the one to fail; then errno.
  int Counted(const char* call, const std::string& path) {
    if (failAt_ == 0) return 0;
    if (++calls_ != failAt_) return 0;
    failed_ = std::string(call) + " " + path;
    if (hook_) hook_();
    return callError_;
  }

  Fault faults_[3];
  bool freeSpaceFaked_ = false;
  int64_t fakeFreeSpace_ = 0;
  int calls_ = 0, failAt_ = 0, callError_ = 0;
  std::function<void()> hook_;
  std::string failed_;
};

inline FaultyFileSystem& TestFileSystem() {
  static FaultyFileSystem faulty;
  SetFileSystem(&faulty);
  return faulty;
}
inline void InjectFault(FaultOp op, int nth, int error) { TestFileSystem().Inject(op, nth, error); }
// FreeBytes answers `bytes` for every path, until ClearFaults.
inline void InjectFreeSpace(int64_t bytes) { TestFileSystem().FakeFreeSpace(bytes); }
inline void ClearFaults() { TestFileSystem().Clear(); }

}  // namespace host
}  // namespace kiplex
