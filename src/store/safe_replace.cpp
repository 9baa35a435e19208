#include "store/safe_replace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/temporary_files.h"

namespace kiplex {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr size_t kCopyChunk = 1 << 20;
constexpr int64_t kWriteBackStep = 8 << 20;

std::string PlaceOf(const std::string& directory) { return directory.empty() ? "." : directory; }
std::string WithSlashOrEmpty(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// The new file takes the old one's permission bits and, where allowed, its
// owner; a file that did not exist gets the usual mode of a new file.
void TakeOver(host::File& file, bool existed, const host::FileStatus& old, uint32_t newMode) {
  file.SetMode(existed ? old.mode : newMode);
  if (existed) file.SetOwner(old.owner, old.group);  // refused unless allowed; the mode stands
}

// The bytes of `in` from 0 to `size` written over `out` from 0.
int CopyFile(host::File& in, int64_t size, host::File& out) {
  std::vector<char> chunk(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), kCopyChunk)));
  for (int64_t done = 0; done < size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(size - done, chunk.size()));
    size_t got = 0;
    if (int error = in.ReadAt(done, chunk.data(), want, &got)) return error;
    if (got < want) return EIO;  // the source ended early
    if (int error = out.WriteAt(done, chunk.data(), got)) return error;
    done += static_cast<int64_t>(got);
  }
  return 0;
}

// The same bytes in both files.
bool SameContent(const std::string& a, const std::string& b) {
  host::File fa, fb;
  host::FileStatus sa, sb;
  if (fa.OpenForReading(a) != 0 || fb.OpenForReading(b) != 0 || fa.GetStatus(&sa) != 0 ||
      fb.GetStatus(&sb) != 0 || sa.size != sb.size)
    return false;
  std::vector<char> ca(kCopyChunk), cb(kCopyChunk);
  for (int64_t done = 0; done < sa.size;) {
    size_t ga = 0, gb = 0;
    if (fa.ReadAt(done, ca.data(), ca.size(), &ga) != 0 ||
        fb.ReadAt(done, cb.data(), cb.size(), &gb) != 0 || ga != gb || ga == 0 ||
        !std::equal(ca.begin(), ca.begin() + static_cast<long>(ga), cb.begin()))
      return false;
    done += static_cast<int64_t>(ga);
  }
  return true;
}

ReplaceResult Failed(int error) {
  ReplaceResult result;
  result.error = error;
  return result;
}

// The first step of keeping the old file `real` as `backup` (see
// KeepOldAs): a second name of the temporaries' pattern for it in `place`
// (`*held`); where `byLink` is false or no link can be made, a copy of it
// becomes the backup at once (`*held` stays ""). 0, or the errno of the copy.
int HoldOld(const std::string& real, const std::string& place, const std::string& backup,
            bool byLink, std::string* held) {
  held->clear();
  if (byLink && host::LinkTemporary(real, place, held) == 0) return 0;
  held->clear();
  return ReplaceWithCopy(real, backup).error;
}

// The last step, the new content in place: the held name becomes the
// backup (where the rename fails, a copy of it does) and is gone.
void KeepHeld(std::string* held, const std::string& backup, ReplaceResult* result) {
  if (!held->empty()) {
    result->backupError = host::Rename(*held, backup);
    if (result->backupError == 0) host::ForgetTemporary(*held);
    else {
      if (ReplaceWithCopy(*held, backup).ok()) result->backupError = 0;
      host::RemoveTemporary(*held);
    }
    held->clear();
  }
  result->oldKept = result->backupError == 0;
}

uint32_t PathHash(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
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

std::string RecoveryName(const std::string& place, const std::string& target) {
  std::string real;
  if (ResolveLinks(target, &real) != 0) real = target;
  real = ExpandPath(real);
  const PathParts parts = SplitPath(real);
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08x", PathHash(real));
  return WithSlashOrEmpty(place) + parts.name + parts.extension + "." + hash + ".kiplex-recovery";
}

std::string FindRecoveryFile(const std::vector<std::string>& places, const std::string& target) {
  for (const std::string& place : places) {
    const std::string name = RecoveryName(place, target);
    host::FileStatus status;
    if (host::Stat(name, &status) == 0 && status.isRegular) return name;
  }
  return "";
}

ReplaceResult RestoreFromRecovery(const std::string& recovery, const std::string& target,
                                  const std::string& recoveryPlace) {
  ReplaceResult result;
  if (!SameContent(recovery, target)) result = ReplaceWithCopy(recovery, target, recoveryPlace);
  if (result.ok()) host::Remove(recovery);
  return result;
}

// --- Replacement ---

ReplaceResult Replacement::Begin(const std::string& target, const std::string& recoveryPlace) {
  Abandon();
  ReplaceResult result;
  result.error = ResolveLinks(target, &real_);
  if (!result.ok()) return result;
  const int statError = host::Stat(real_, &old_);
  existed_ = statError == 0;
  if (statError != 0 && statError != ENOENT) {
    // Unknown whether it exists, or what it is: nothing is risked on it.
    result.error = statError;
    return result;
  }
  if (existed_ && !old_.isRegular) {
    result.error = EISDIR;
    return result;
  }
  const std::string directory = SplitPath(real_).directory;
  keptLinks_ = existed_ && old_.links > 1;
  inPlace_ = keptLinks_ || !host::MayWrite(PlaceOf(directory));
  result.keptLinks = keptLinks_;
  directory_ = directory;
  if (inPlace_) {
    // Rewritten in place: the target must be writable, and the complete
    // new content must first be kept in the recovery place.
    if (!existed_ || !host::MayWrite(real_)) {
      result.error = EACCES;
      result.refusedPlace = PlaceOf(directory);
      return result;
    }
    if (recoveryPlace.empty() || !host::MayWrite(PlaceOf(recoveryPlace))) {
      result.error = EACCES;
      result.refusedPlace = recoveryPlace.empty() ? PlaceOf(directory) : recoveryPlace;
      return result;
    }
    directory_ = WithSlashOrEmpty(recoveryPlace);
  }
  size_ = writtenBack_ = 0;
  result.error = host::OpenTemporary(temp_, directory_, &tempName_);
  return result;
}

int Replacement::Write(int64_t offset, const void* data, size_t count) {
  if (!temp_.IsOpen()) return EBADF;
  if (count == 0) return 0;
  if (int error = temp_.WriteAt(offset, data, count)) return error;
  size_ = std::max(size_, offset + static_cast<int64_t>(count));
  // The disk gets the content while more of it is written, so that the
  // sync before the commit has little left to wait for.
  if (size_ - writtenBack_ >= kWriteBackStep) {
    temp_.StartWriteBack(writtenBack_, size_ - writtenBack_);
    writtenBack_ = size_;
  }
  return 0;
}

ReplaceResult Replacement::Commit() {
  if (!temp_.IsOpen()) return Failed(EBADF);
  std::string held;
  const bool keep = !keepOldAs_.empty() && existed_;
  if (keep) {
    if (int error = HoldOld(real_, directory_, keepOldAs_, !inPlace_, &held)) {
      // Nothing changed; the new content stays for another commit.
      ReplaceResult result = Failed(error);
      result.backupFailed = true;
      result.keptLinks = keptLinks_;
      return result;
    }
  }
  ReplaceResult result = inPlace_ ? CommitInPlace() : CommitByRename(keep ? &held : nullptr);
  result.keptLinks = keptLinks_;
  if (keep && inPlace_) result.oldKept = true;  // copied before
  host::RemoveTemporary(held);  // the rename failed: the old file keeps its one name
  Abandon();
  return result;
}

ReplaceResult Replacement::CommitByRename(std::string* held) {
  ReplaceResult result;
  result.error = temp_.Sync();
  if (result.ok()) TakeOver(temp_, existed_, old_, newMode_);
  // The file takes a name (of the temporaries' pattern) only now, just
  // before the rename.
  if (result.ok()) result.error = host::NameTemporary(temp_, directory_, &tempName_);
  if (result.ok()) result.error = temp_.Close();
  if (result.ok()) result.error = host::Rename(tempName_, real_);
  if (!result.ok()) return result;
  host::ForgetTemporary(tempName_);
  tempName_.clear();
  if (held) KeepHeld(held, keepOldAs_, &result);
  // The new content is in place; a directory that cannot be synced does not undo that.
  host::SyncDirectory(PlaceOf(directory_));
  return result;
}

ReplaceResult Replacement::CommitInPlace() {
  ReplaceResult result;
  const std::string recovery = RecoveryName(directory_, real_);
  // A recovery file there already may be the very content being restored
  // (or one the user chose to keep): a failure before the target is
  // touched leaves it. One whose presence cannot be told counts as there.
  host::FileStatus before;
  const bool hadRecovery = host::Stat(recovery, &before) != ENOENT;
  // The whole new content under the recovery name first, synced: from
  // then on a kill leaves it for the next start to restore.
  result.error = temp_.Sync();
  if (result.ok()) result.error = host::NameTemporary(temp_, directory_, &tempName_);
  if (result.ok()) result.error = host::Rename(tempName_, recovery);
  if (!result.ok()) return result;
  host::ForgetTemporary(tempName_);
  tempName_.clear();
  result.error = host::SyncDirectory(PlaceOf(directory_));
  host::File target;
  if (result.ok()) result.error = target.OpenForWriting(real_);
  if (result.ok()) result.error = target.Reserve(size_);
  if (!result.ok()) {
    if (!hadRecovery) host::Remove(recovery);
    return result;
  }
  result.error = CopyFile(temp_, size_, target);
  if (result.ok()) result.error = target.Truncate(size_);
  if (result.ok()) result.error = target.Sync();
  if (result.ok()) result.error = target.Close();
  if (!result.ok()) {
    result.targetChanged = true;
    result.recoveryFile = recovery;
    return result;
  }
  // A recovery file that cannot be removed now holds what the target
  // holds; the next start removes it without a question.
  if (host::Remove(recovery) == 0) host::SyncDirectory(PlaceOf(directory_));
  return result;
}

void Replacement::Abandon() {
  temp_.Close();
  host::RemoveTemporary(tempName_);
  tempName_.clear();
}

// --- whole contents ---

ReplaceResult ReplaceFileContent(Stream& content, const std::string& target,
                                 const std::string& recoveryPlace, const std::string& keepOldAs) {
  const int64_t size = content.GetSize();
  if (content.Status() != kStreamOk) return Failed(EIO);
  Replacement replacement;
  ReplaceResult result = replacement.Begin(target, recoveryPlace);
  if (!result.ok()) return result;
  replacement.KeepOldAs(keepOldAs);
  content.Seek(0);
  std::vector<char> chunk(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), kCopyChunk)));
  for (int64_t done = 0; done < size;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(size - done, chunk.size()));
    content.Read(chunk.data(), count);
    if (content.Status() != kStreamOk) return Failed(EIO);
    if (int error = replacement.Write(done, chunk.data(), count)) return Failed(error);
    done += static_cast<int64_t>(count);
  }
  return replacement.Commit();
}

ReplaceResult ReplaceWithCopy(const std::string& source, const std::string& target,
                              const std::string& recoveryPlace) {
  host::File in;
  host::FileStatus status;
  ReplaceResult result;
  result.error = in.OpenForReading(source);
  if (result.ok()) result.error = in.GetStatus(&status);
  if (!result.ok()) return result;
  Replacement replacement;
  result = replacement.Begin(target, recoveryPlace);
  if (!result.ok()) return result;
  // A copy made for the first time is as private as its source.
  replacement.SetModeIfNew(status.mode);
  std::vector<char> chunk(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(status.size, 1), kCopyChunk)));
  for (int64_t done = 0; done < status.size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(status.size - done, chunk.size()));
    size_t got = 0;
    if (int error = in.ReadAt(done, chunk.data(), want, &got)) return Failed(error);
    if (got < want) return Failed(EIO);
    if (int error = replacement.Write(done, chunk.data(), got)) return Failed(error);
    done += static_cast<int64_t>(got);
  }
  return replacement.Commit();
}

ReplaceResult ReplaceWithBytes(std::string_view bytes, const std::string& target,
                               const std::string& recoveryPlace) {
  Replacement replacement;
  ReplaceResult result = replacement.Begin(target, recoveryPlace);
  if (!result.ok()) return result;
  if (int error = replacement.Write(0, bytes.data(), bytes.size())) return Failed(error);
  return replacement.Commit();
}

ReplaceResult ReplaceByRename(const std::string& newFile, const std::string& target,
                              const std::string& keepOldAs) {
  ReplaceResult result;
  std::string real;
  result.error = ResolveLinks(target, &real);
  if (!result.ok()) return result;
  if (!SameFileSystem(newFile, real)) {
    result.error = EXDEV;
    return result;
  }
  host::FileStatus old;
  const int statError = host::Stat(real, &old);
  if (statError != 0 && statError != ENOENT) return Failed(statError);
  const bool existed = statError == 0;
  const std::string targetPlace = PlaceOf(SplitPath(real).directory);
  const bool keep = existed && !keepOldAs.empty();
  std::string held;
  if (keep) {
    if (int error = HoldOld(real, SplitPath(real).directory, keepOldAs, true, &held)) {
      result.error = error;
      result.backupFailed = true;
      return result;
    }
  }
  host::File file;
  result.error = file.OpenForReading(newFile);
  if (result.ok()) result.error = file.Sync();
  if (result.ok()) {
    TakeOver(file, existed, old, host::NewFileMode());
    result.error = file.Close();
  }
  if (result.ok()) result.error = host::Rename(newFile, real);
  if (!result.ok()) {
    host::RemoveTemporary(held);  // the old file keeps its one name
    return result;
  }
  if (keep) KeepHeld(&held, keepOldAs, &result);
  std::string sourcePlace = PlaceOf(SplitPath(newFile).directory);
  host::SyncDirectory(targetPlace);
  if (!SameFile(targetPlace, sourcePlace)) host::SyncDirectory(sourcePlace);
  return result;
}

}  // namespace kiplex
