// Putting new content in place of a file without ever leaving it half
// written: the content goes to a temporary file (unnamed while it is
// written, where the file system allows) beside the target, synced, given
// the target's permission bits and renamed over it (a symbolic link is
// followed, so the link stays). Where the target's directory may not be
// written, or the target has other names (hard links) that must keep
// seeing it, the target is rewritten in place, but only after the complete
// new content is synced to a named recovery file in a place given by the
// caller; the recovery file goes once the target holds all of it, and a
// kill on the way leaves it for the next start to offer back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream.h"
#include "host/filesystem.h"

namespace kiplex {

struct ReplaceResult {
  int error = 0;  // 0 = done; else the errno of the step that failed
  // The failure came while the target was being rewritten in place; its
  // content may be partly new. Never set when a temporary file was used.
  bool targetChanged = false;
  // Rewritten in place: a failure then leaves the complete new content in
  // this file (when set), which the next start offers back.
  std::string recoveryFile;
  // A save in place refused (EACCES) because this directory may not be
  // written: the target's own, or the recovery place.
  std::string refusedPlace;
  // The target was (or was to be) rewritten in place because it has more
  // than one name.
  bool keptLinks = false;
  // The old file was to be kept as a backup and neither a link nor a copy
  // could keep it: nothing was changed, `error` says why.
  bool backupFailed = false;
  // The old file now stands under the backup's name.
  bool oldKept = false;
  // The new content is in place, but the old file could not take the
  // backup's name (the errno); the backup is as it was.
  int backupError = 0;
  bool ok() const { return error == 0; }
};

// The file `name` finally stands for, following symbolic links (a relative
// link is taken from the link's directory); the name itself when it is not
// a link or does not exist.
int ResolveLinks(const std::string& name, std::string* resolved);

// The name of the recovery file of `target` in the directory `place`
// ("" = the current one): the target's name, a hash of its full path and
// ".kiplex-recovery".
std::string RecoveryName(const std::string& place, const std::string& target);
// The recovery file of `target` in the first of `places` that holds one; "" when none does.
std::string FindRecoveryFile(const std::vector<std::string>& places, const std::string& target);
// Puts the recovery file's content in place of `target` (through the same
// safe path, in place where it must be) and removes it; a target that holds
// that content already only loses the recovery file.
ReplaceResult RestoreFromRecovery(const std::string& recovery, const std::string& target,
                                  const std::string& recoveryPlace);

// New content for one file, written piece by piece and put in place at
// once by Commit; dropped (nothing left behind, the target as it was) by
// Abandon or when the object goes.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() { Abandon(); }

  // Begins new content for `target`, which need not exist. `recoveryPlace`
  // is the directory of the recovery file should the target have to be
  // rewritten in place; "" refuses such a save.
  ReplaceResult Begin(const std::string& target, const std::string& recoveryPlace);
  // The bytes at `offset` of the new content.
  int Write(int64_t offset, const void* data, size_t count);
  // The new content takes the target's place; on failure the target is as
  // it was unless the result says otherwise. Nothing temporary stays.
  ReplaceResult Commit();
  void Abandon();
  // The mode the target gets when it did not exist (by default that of a new file).
  void SetModeIfNew(uint32_t mode) { newMode_ = mode; }
  // Commit keeps the target's old file as `backup` (links resolved, in the
  // target's directory, "" = not kept), as told below ("Keeping the old
  // file as a backup").
  void KeepOldAs(const std::string& backup) { keepOldAs_ = backup; }
  bool IsOpen() const { return temp_.IsOpen(); }
  // A name under which the new content written so far can be read.
  std::string ContentName() const { return temp_.OpenName(); }
  // The target that is replaced (links followed).
  const std::string& Target() const { return real_; }

 private:
  // With `held`, the old file's held name becomes the backup (KeepHeld).
  ReplaceResult CommitByRename(std::string* held);
  ReplaceResult CommitInPlace();

  std::string real_;
  std::string directory_;  // where the temporary file is
  bool inPlace_ = false, keptLinks_ = false, existed_ = false;
  host::FileStatus old_;
  host::File temp_;
  std::string tempName_;  // "" while it has no name
  std::string keepOldAs_;
  int64_t size_ = 0;
  int64_t writtenBack_ = 0;  // the bytes up to here were handed to the disk
  uint32_t newMode_ = host::NewFileMode();
};

// Puts the whole content of `content` (from position 0) in place of
// `target`, which need not exist (see Replacement for `recoveryPlace`, and
// "Keeping the old file as a backup" for `keepOldAs`).
ReplaceResult ReplaceFileContent(Stream& content, const std::string& target,
                                 const std::string& recoveryPlace = "",
                                 const std::string& keepOldAs = "");

// The same with a copy of the file `source` as the content.
ReplaceResult ReplaceWithCopy(const std::string& source, const std::string& target,
                              const std::string& recoveryPlace = "");

// The same with `bytes` as the content.
ReplaceResult ReplaceWithBytes(std::string_view bytes, const std::string& target,
                               const std::string& recoveryPlace = "");

// Renames the complete file `newFile` over `target` after syncing it and
// giving it the target's permission bits; both must be on one file system
// (else EXDEV and nothing is changed). With `keepOldAs`, see below.
ReplaceResult ReplaceByRename(const std::string& newFile, const std::string& target,
                              const std::string& keepOldAs = "");

// Keeping the old file as a backup, asked of a commit by `keepOldAs` (the
// backup's name, links resolved, in the target's directory): where the new
// content goes in by rename, the old file takes a second name of the
// temporaries' pattern just before the rename, so the rename leaves it
// whole under that name alone, and that name becomes the backup just
// after; the old file is never written, the backup is never a second name
// of the live file, and a kill in between leaves only a temporary that the
// next start removes. Where no link can be made (or the target is
// rewritten in place) a copy of the old file becomes the backup first; when
// that fails too nothing is changed (`backupFailed`), and the same commit
// may be tried again without the backup.

}  // namespace kiplex
