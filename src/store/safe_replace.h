// Putting new content in place of a file without ever leaving it half
// written: a complete, synced temporary file beside it, given its permission
// bits and renamed over it (a symbolic link is followed, so the link stays).
#pragma once

#include <string>

#include "files/stream.h"

namespace kiplex {

struct ReplaceResult {
  int error = 0;  // 0 = done; else the errno of the step that failed
  // The failure came while the target was being rewritten in place; its
  // content may be partly new. Never set when a temporary file was used.
  bool targetChanged = false;
  bool ok() const { return error == 0; }
};

// The file `name` finally stands for, following symbolic links (a relative
// link is taken from the link's directory); the name itself when it is not
// a link or does not exist.
int ResolveLinks(const std::string& name, std::string* resolved);

// Puts the whole content of `content` (from position 0) in place of
// `target`, which need not exist. Where the target's directory may not be
// written, an existing writable target is rewritten in place instead, after
// its new size has been reserved. On failure the target is untouched unless
// the result says otherwise.
ReplaceResult ReplaceFileContent(Stream& content, const std::string& target);

// The same with a copy of the file `source` as the content.
ReplaceResult ReplaceWithCopy(const std::string& source, const std::string& target);

// Renames the complete file `newFile` over `target` after syncing it and
// giving it the target's permission bits; both must be on one file system
// (else EXDEV and nothing is changed).
ReplaceResult ReplaceByRename(const std::string& newFile, const std::string& target);

}  // namespace kiplex
