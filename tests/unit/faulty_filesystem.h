// The file system of the tests: the real one, except that the `nth` call of
// a kind from now on (1 = the next one) and every later one fail with
// `error`, and free space can be made up, until ClearFaults. Writes are
// File::WriteAt; syncs are File::Sync and SyncDirectory. Installed on the
// first fault and left in place: with no fault planned it passes through.
#pragma once

#include <cstdint>
#include <string>

#include "host/filesystem.h"

namespace kiplex {
namespace host {

// The real file system, call for call: the base of the tests' own, which
// change only what they override.
class PassThroughFileSystem : public FileSystem {
 public:
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    return RealFileSystem().Write(fd, offset, buffer, count);
  }
  int Sync(int fd) override { return RealFileSystem().Sync(fd); }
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
};

enum class FaultOp { kWrite, kRename, kSync };

class FaultyFileSystem : public PassThroughFileSystem {
 public:
  void Inject(FaultOp op, int nth, int error) { faults_[static_cast<int>(op)] = {nth, error}; }
  void FakeFreeSpace(int64_t bytes) {
    freeSpaceFaked_ = true;
    fakeFreeSpace_ = bytes;
  }
  void Clear() {
    for (Fault& fault : faults_) fault = Fault{};
    freeSpaceFaked_ = false;
  }

  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    if (int error = Injected(FaultOp::kWrite)) return error;
    return RealFileSystem().Write(fd, offset, buffer, count);
  }
  int Sync(int fd) override {
    if (int error = Injected(FaultOp::kSync)) return error;
    return RealFileSystem().Sync(fd);
  }
  int SyncDirectory(const std::string& directory) override {
    if (int error = Injected(FaultOp::kSync)) return error;
    return RealFileSystem().SyncDirectory(directory);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (int error = Injected(FaultOp::kRename)) return error;
    return RealFileSystem().Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (int error = Injected(FaultOp::kRename)) return error;
    return RealFileSystem().RenameNoReplace(from, to);
  }
  int FreeBytes(const std::string& path, int64_t* bytes) override {
    const int error = RealFileSystem().FreeBytes(path, bytes);
    if (error == 0 && freeSpaceFaked_) *bytes = fakeFreeSpace_;
    return error;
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

  Fault faults_[3];
  bool freeSpaceFaked_ = false;
  int64_t fakeFreeSpace_ = 0;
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
