/*
 * Puts new content in place of a file and reports the failing step as an errno. ReplaceFileContent
 * and ReplaceWithCopy differ only in the writer they hand to Replace, which resolves links,
 * refuses directories and then picks a route: ThroughTemporary when the target's directory may be
 * written, else InPlace. ReplaceByRename takes neither route, since its new file is already
 * complete. On each path a step that can fail the replace runs only while the result is still ok,
 * so the first error recorded is the one returned.
 */
#include "store/safe_replace.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/temporary_files.h"

namespace kiplex {

namespace {

// Ends a cycle of links, such as a to b to a, which ResolveLinks then reports as ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr size_t kCopyChunk = 1 << 20;

// Writes the new content into `out` from offset 0; 0 or an errno.
using ContentWriter = std::function<int(host::File& out)>;

std::string PlaceOf(const std::string& directory) { return directory.empty() ? "." : directory; }

// A stream tells of failure through its status, not a return value, so a bad read comes back as
// EIO while a write error keeps its own errno.
int CopyStream(Stream& content, host::File& out) {
  content.Seek(0);
  int64_t size = content.GetSize();
  std::vector<char> chunk(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), kCopyChunk)));
  for (int64_t done = 0; content.Status() == kStreamOk && done < size;) {
    size_t count =
        static_cast<size_t>(std::min<int64_t>(size - done, static_cast<int64_t>(chunk.size())));
    content.Read(chunk.data(), count);
    if (content.Status() != kStreamOk) break;
    if (int error = out.WriteAt(done, chunk.data(), count)) return error;
    done += static_cast<int64_t>(count);
  }
  return content.Status() == kStreamOk ? 0 : EIO;
}

// The size only sets the buffer; the copy ends at a read that yields no bytes. The buffer holds at
// least one byte, as a read into an empty one would look like the end.
int CopyFile(host::File& in, int64_t size, host::File& out) {
  std::vector<char> chunk(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), kCopyChunk)));
  for (int64_t done = 0;;) {
    size_t got = 0;
    if (int error = in.ReadAt(done, chunk.data(), chunk.size(), &got)) return error;
    if (got == 0) return 0;
    if (int error = out.WriteAt(done, chunk.data(), got)) return error;
    done += static_cast<int64_t>(got);
  }
}

// The new file takes the old one's permission bits and, where allowed, its
// owner; a file that did not exist gets the usual mode of a new file.
void TakeOver(host::File& file, bool existed, const host::FileStatus& old) {
  file.SetMode(existed ? old.mode : host::NewFileMode());
  if (existed) file.SetOwner(old.owner, old.group);  // refused unless allowed; the mode stands
}

ReplaceResult ThroughTemporary(const std::string& real, bool existed, const host::FileStatus& old,
                               const ContentWriter& write) {
  PathParts parts = SplitPath(real);
  // Same directory as the target, because a rename cannot cross file systems.
  const std::string prefix = parts.directory + "." + parts.name + parts.extension + ".";
  host::File temp;
  std::string tempName;
  ReplaceResult result;
  // Unnamed while it is written, where the file system allows, so that a
  // save killed on the way leaves nothing; it takes a name (chosen unique)
  // only when complete, just before the rename.
  const bool unnamed = temp.CreateUnnamed(PlaceOf(parts.directory)) == 0;
  if (!unnamed) {
    result.error = temp.CreateUnique(prefix, &tempName);
    if (!result.ok()) return result;
    host::RegisterTemporary(tempName);
  }
  result.error = write(temp);
  // Synced before the rename, or a crash could leave the target's name on data that never reached
  // the disk.
  if (result.ok()) result.error = temp.Sync();
  if (result.ok()) TakeOver(temp, existed, old);
  if (result.ok() && unnamed) {
    host::File reserved;
    result.error = reserved.CreateUnique(prefix, &tempName);
    if (result.ok()) {
      // Creating this file only finds a free name; it is removed again because a link cannot be
      // made over an existing name.
      reserved.Close();
      host::Remove(tempName);
      host::RegisterTemporary(tempName);
      result.error = temp.LinkAs(tempName);
    }
  }
  if (result.ok()) result.error = temp.Close();
  if (result.ok()) result.error = host::Rename(tempName, real);
  if (!result.ok()) {
    temp.Close();
    // The name is still empty when an unnamed file failed before one was chosen; there is then
    // nothing to remove.
    if (!tempName.empty()) host::Remove(tempName);
    host::ForgetTemporary(tempName);
    return result;
  }
  host::ForgetTemporary(tempName);
  // The new content is in place; a directory that cannot be synced does not undo that.
  host::SyncDirectory(PlaceOf(parts.directory));
  return result;
}

ReplaceResult InPlace(const std::string& real, bool existed, int64_t size,
                      const ContentWriter& write) {
  ReplaceResult result;
  if (!existed || !host::MayWrite(real)) {
    result.error = EACCES;
    return result;
  }
  host::File file;
  result.error = file.OpenForWriting(real);
  // Space is reserved while the old content is still whole, so a full disk is met before the first
  // byte is overwritten.
  if (result.ok()) result.error = file.Reserve(size);
  if (!result.ok()) return result;
  result.targetChanged = true;
  result.error = write(file);
  // Cuts the old tail when the content shrinks: 3,000 bytes written over 5,000 leave 2,000 to
  // drop.
  if (result.ok()) result.error = file.Truncate(size);
  if (result.ok()) result.error = file.Sync();
  if (result.ok()) result.error = file.Close();
  // Stays set if any step since the first write failed, sync and close included.
  result.targetChanged = !result.ok();
  return result;
}

ReplaceResult Replace(const std::string& target, int64_t size, const ContentWriter& write) {
  ReplaceResult result;
  std::string real;
  result.error = ResolveLinks(target, &real);
  if (!result.ok()) return result;
  host::FileStatus old;
  bool existed = host::Stat(real, &old) == 0;
  if (existed && old.isDirectory) {
    result.error = EISDIR;
    return result;
  }
  if (host::MayWrite(PlaceOf(SplitPath(real).directory)))
    return ThroughTemporary(real, existed, old, write);
  return InPlace(real, existed, size, write);
}

}  // namespace

int ResolveLinks(const std::string& name, std::string* resolved) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::string target;
    int error = host::ReadLink(path, &target);
    // EINVAL means the path exists but is no link, ENOENT that nothing is there; both end the
    // chain, so a dangling link resolves to the missing file it names.
    if (error == EINVAL || error == ENOENT) {
      *resolved = path;
      return 0;
    }
    if (error != 0) return error;
    // A link /a/x holding ../b/y gives /a/../b/y.
    path = !target.empty() && target[0] == '/' ? target : SplitPath(path).directory + target;
  }
  return ELOOP;
}

ReplaceResult ReplaceFileContent(Stream& content, const std::string& target) {
  int64_t size = content.GetSize();
  if (content.Status() != kStreamOk) return ReplaceResult{EIO, false};
  return Replace(target, size, [&content](host::File& out) { return CopyStream(content, out); });
}

ReplaceResult ReplaceWithCopy(const std::string& source, const std::string& target) {
  host::File in;
  host::FileStatus status;
  ReplaceResult result;
  result.error = in.OpenForReading(source);
  if (result.ok()) result.error = in.GetStatus(&status);
  if (!result.ok()) return result;
  return Replace(target, status.size,
                 [&in, &status](host::File& out) { return CopyFile(in, status.size, out); });
}

ReplaceResult ReplaceByRename(const std::string& newFile, const std::string& target) {
  ReplaceResult result;
  std::string real;
  result.error = ResolveLinks(target, &real);
  if (!result.ok()) return result;
  if (!SameFileSystem(newFile, real)) {
    result.error = EXDEV;
    return result;
  }
  host::FileStatus old;
  bool existed = host::Stat(real, &old) == 0;
  host::File file;
  result.error = file.OpenForReading(newFile);
  if (result.ok()) result.error = file.Sync();
  if (result.ok()) {
    TakeOver(file, existed, old);
    result.error = file.Close();
  }
  if (result.ok()) result.error = host::Rename(newFile, real);
  if (!result.ok()) return result;
  std::string targetPlace = PlaceOf(SplitPath(real).directory);
  std::string sourcePlace = PlaceOf(SplitPath(newFile).directory);
  host::SyncDirectory(targetPlace);
  // A rename changes both directories; the second is synced only when it is a different one.
  if (!SameFile(targetPlace, sourcePlace)) host::SyncDirectory(sourcePlace);
  return result;
}

}  // namespace kiplex
