// A file system in memory for the files under one directory (which must
// exist on disk): their bytes, names, hard links and unnamed files live in
// the process, syncs cost nothing, and free space is plenty. Directories
// and every path outside go to the real file system. For the fuzz targets
// and tests that write many files quickly.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "host/filesystem.h"

namespace kiplex {
namespace host {

// Names and open descriptors are two maps onto shared nodes, much as directory entries and
// descriptors share an inode. A node lives as long as either map holds it, so an unlinked file
// stays readable through an open descriptor. Methods return 0 or an errno value. Those that take a
// descriptor expect an open one. Nothing is locked, so calls must not overlap.
class MemoryFileSystem : public FileSystem {
 public:
  // Files named under `directory` (a full path ending in "/") live in memory.
  explicit MemoryFileSystem(std::string directory) : directory_(std::move(directory)) {
    // Fill reports the owner, group and device of this real directory for the files in memory.
    RealFileSystem().PathStatus(directory_, &place_);
  }

  int Open(const std::string& path, OpenMode mode, int* fd) override {
    if (mode == OpenMode::kUnnamed) {
      // Here the path is the directory itself; the added slash lets "/tmp/x" match a directory_ of
      // "/tmp/x/".
      if (!Mine(path + "/")) return RealFileSystem().Open(path, mode, fd);
      // The node has no name and is held by the descriptor alone: LinkDescriptor can name it,
      // otherwise Close frees it.
      return Opened(NewNode(0600), fd);
    }
    // Looked up before the prefix test, because a path under kOpenNames can lead to a memory file
    // too.
    std::shared_ptr<Node> node = Find(path);
    if (!node && !Mine(path)) return RealFileSystem().Open(path, mode, fd);
    switch (mode) {
      case OpenMode::kRead:
      case OpenMode::kWrite:
        if (!node) return ENOENT;
        return Opened(node, fd);
      case OpenMode::kCreate:
        if (!node) node = Named(path, NewNode(0644));
        // An existing file is emptied in place and keeps its inode and mode, so its other names
        // and open descriptors see the change.
        node->bytes.clear();
        node->modified = ++clock_;
        return Opened(node, fd);
      case OpenMode::kCreateNew:
        if (node) return EEXIST;
        return Opened(Named(path, NewNode(0600)), fd);
      case OpenMode::kUnnamed: break;
    }
    return EINVAL;
  }
  int Close(int fd) override {
    if (!IsMemory(fd)) return RealFileSystem().Close(fd);
    open_.erase(fd);
    return 0;
  }
  int Read(int fd, int64_t offset, void* buffer, size_t count, size_t* got) override {
    if (!IsMemory(fd)) return RealFileSystem().Read(fd, offset, buffer, count, got);
    // Reading at or past the end succeeds with 0 bytes; the test also keeps copy from throwing on
    // an offset beyond the size. With 10 bytes, 5 asked for at offset 8 give 2.
    const std::string& bytes = open_[fd]->bytes;
    *got = offset >= static_cast<int64_t>(bytes.size())
               ? 0
               : bytes.copy(static_cast<char*>(buffer), count, static_cast<size_t>(offset));
    return 0;
  }
  int Write(int fd, int64_t offset, const void* buffer, size_t count) override {
    if (!IsMemory(fd)) return RealFileSystem().Write(fd, offset, buffer, count);
    std::string& bytes = open_[fd]->bytes;
    const size_t end = static_cast<size_t>(offset) + count;
    // A write beyond the end fills the gap with zero bytes: 2 bytes at offset 5 of a 3-byte file
    // make 7, with bytes 3 and 4 zero.
    if (bytes.size() < end) bytes.resize(end);
    bytes.replace(static_cast<size_t>(offset), count, static_cast<const char*>(buffer), count);
    open_[fd]->modified = ++clock_;
    return 0;
  }
  int Sync(int fd) override { return IsMemory(fd) ? 0 : RealFileSystem().Sync(fd); }
  int Truncate(int fd, int64_t size) override {
    if (!IsMemory(fd)) return RealFileSystem().Truncate(fd, size);
    open_[fd]->bytes.resize(static_cast<size_t>(size));
    open_[fd]->modified = ++clock_;
    return 0;
  }
  int Reserve(int fd, int64_t size) override {
    // Succeeds without changing the size that Status reports.
    return IsMemory(fd) ? 0 : RealFileSystem().Reserve(fd, size);
  }
  int Status(int fd, FileStatus* status) override {
    if (!IsMemory(fd)) return RealFileSystem().Status(fd, status);
    Fill(*open_[fd], status);
    return 0;
  }
  int PathStatus(const std::string& path, FileStatus* status) override {
    std::shared_ptr<Node> node = Find(path);
    if (!node) return Mine(path) ? ENOENT : RealFileSystem().PathStatus(path, status);
    Fill(*node, status);
    return 0;
  }
  int Link(const std::string& existing, const std::string& newName) override {
    std::shared_ptr<Node> node = Find(existing);
    if (!node) return RealFileSystem().Link(existing, newName);
    // An existing name is never replaced; on success both names share one node and its link count
    // goes up.
    if (Find(newName)) return EEXIST;
    Named(newName, node);
    return 0;
  }
  int LinkDescriptor(int fd, const std::string& path) override {
    if (!IsMemory(fd)) return RealFileSystem().LinkDescriptor(fd, path);
    if (Find(path)) return EEXIST;
    Named(path, open_[fd]);
    return 0;
  }
  int Unlink(const std::string& path) override {
    auto it = names_.find(path);
    if (it == names_.end()) return Mine(path) ? ENOENT : RealFileSystem().Unlink(path);
    // Counted down before the erase, which makes the iterator invalid.
    --it->second->links;
    names_.erase(it);
    return 0;
  }
  int SyncDirectory(const std::string& directory) override {
    return Mine(directory + "/") ? 0 : RealFileSystem().SyncDirectory(directory);
  }
  int Rename(const std::string& from, const std::string& to) override {
    auto it = names_.find(from);
    if (it == names_.end()) return Mine(from) ? ENOENT : RealFileSystem().Rename(from, to);
    // This copy keeps the node alive while it has no name. The source is erased before the target
    // is looked up, so renaming a file to itself leaves its link count alone.
    std::shared_ptr<Node> node = it->second;
    names_.erase(it);
    auto old = names_.find(to);
    if (old != names_.end()) {
      --old->second->links;
      names_.erase(old);
    }
    names_[to] = node;
    return 0;
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    // The test comes first because Rename would replace the target.
    if (Find(to)) return EEXIST;
    return Rename(from, to);
  }
  int FreeBytes(const std::string& path, int64_t* bytes) override {
    if (!Mine(path)) return RealFileSystem().FreeBytes(path, bytes);
    *bytes = int64_t{1} << 40;
    return 0;
  }
  int SetMode(int fd, uint32_t mode) override {
    if (!IsMemory(fd)) return RealFileSystem().SetMode(fd, mode);
    open_[fd]->mode = mode;
    return 0;
  }
  int SetOwner(int fd, uint32_t owner, uint32_t group) override {
    return IsMemory(fd) ? 0 : RealFileSystem().SetOwner(fd, owner, group);
  }
  bool MayWrite(const std::string& path) override {
    std::shared_ptr<Node> node = Find(path);
    if (!node) return RealFileSystem().MayWrite(path);
    // One write bit is enough, be it for owner, group or others: 0644 passes, 0444 does not.
    return (node->mode & 0222) != 0;
  }

 private:
  // What an inode holds. The links count names and not descriptors, so an unnamed file has 0.
  struct Node {
    std::string bytes;
    uint32_t mode = 0644;
    uint64_t inode = 0;
    uint64_t links = 0;
    int64_t modified = 0;  // a count of changes, for the modification time
  };
  // Memory descriptors start at 1048576, and IsMemory tells them from real ones by this bound
  // alone, so real ones must stay below it.
  static constexpr int kFirstDescriptor = 1 << 20;
  // Linux shows a process its open files under this path, which gives even an unnamed file a path
  // to be opened or linked by.
  static constexpr char kOpenNames[] = "/proc/self/fd/";

  bool Mine(const std::string& path) const {
    // The directory must end in "/", or "/tmp/ab" would count as lying in "/tmp/a".
    return path.compare(0, directory_.size(), directory_) == 0;
  }
  bool IsMemory(int fd) const { return fd >= kFirstDescriptor; }
  std::shared_ptr<Node> NewNode(uint32_t mode) {
    auto node = std::make_shared<Node>();
    node->mode = mode;
    node->inode = ++lastInode_;
    return node;
  }
  std::shared_ptr<Node> Named(const std::string& path, std::shared_ptr<Node> node) {
    ++node->links;
    names_[path] = node;
    return node;
  }
  std::shared_ptr<Node> Find(const std::string& path) {
    const size_t prefix = sizeof kOpenNames - 1;
    if (path.compare(0, prefix, kOpenNames) == 0) {
      // The rest of the path is the descriptor number. A real descriptor is not in the map, so the
      // caller gets null and can turn to the real file system.
      auto it = open_.find(std::atoi(path.c_str() + prefix));
      return it == open_.end() ? nullptr : it->second;
    }
    auto it = names_.find(path);
    return it == names_.end() ? nullptr : it->second;
  }
  int Opened(std::shared_ptr<Node> node, int* fd) {
    *fd = nextDescriptor_++;
    open_[*fd] = std::move(node);
    return 0;
  }
  void Fill(const Node& node, FileStatus* status) const {
    *status = FileStatus{};
    status->isRegular = true;
    status->size = static_cast<int64_t>(node.bytes.size());
    status->mode = node.mode;
    status->owner = place_.owner;
    status->group = place_.group;
    status->device = place_.device;
    status->inode = node.inode;
    status->links = node.links;
    status->modifiedNs = node.modified;
  }

  std::string directory_;
  FileStatus place_;
  std::map<std::string, std::shared_ptr<Node>> names_;
  std::map<int, std::shared_ptr<Node>> open_;
  // Only counts up, so the number of a closed descriptor never comes back for another file.
  int nextDescriptor_ = kFirstDescriptor;
  uint64_t lastInode_ = 0;
  // Goes up by one with each change of contents, so a later change has a larger modification time
  // without a real clock.
  int64_t clock_ = 0;
};

}  // namespace host
}  // namespace kiplex
