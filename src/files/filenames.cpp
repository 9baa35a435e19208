/*
 * Answers questions about names and files and carries out simple file operations through the host
 * layer. ExpandPath and SplitPath work on the text of a name alone, and most other functions build
 * on them or on host::Stat. Host errors pass through ErrorCode before callers see them as numbers.
 * The names "[xms]" and "[ems]" stand for memory pools and are sorted out before the file system
 * is asked.
 */
#include "files/filenames.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "bib/line_text.h"
#include "host/filesystem.h"
#include "host/memory_pool.h"
#include "host/temporary_files.h"

namespace kiplex {

namespace {

bool IsNameChar(char c) { return FileNameChars().find(c) != std::string::npos; }

bool AllNameChars(const std::string& text) {
  return std::all_of(text.begin(), text.end(), IsNameChar);
}

// The error code this layer reports for an errno.
int ErrorCode(int error) {
  switch (error) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    // A name that exists already is reported as denied access; it has no code of its own.
    case EEXIST:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY: return kAccessDenied;
    case EXDEV: return kNotSameDevice;
    default: return kGeneralFailure;
  }
}

// An empty directory stays empty, so that a name put behind it remains relative instead of landing
// in "/".
std::string WithSlash(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// The size test keeps the root "/" from becoming an empty path.
std::string WithoutSlash(const std::string& path) {
  return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

bool IsMemoryNameAnyCase(const std::string& name) {
  std::string lower = LowerAscii(name);
  return lower == "[xms]" || lower == "[ems]";
}

// The device of the name, or of its directory when the name does not exist;
// memory names lie on no device.
bool DeviceOf(const std::string& name, uint64_t* device) {
  if (IsMemoryNameAnyCase(name)) return false;
  host::FileStatus status;
  // A file still to be created is judged by the directory it would lie in.
  if (host::Stat(name, &status) != 0 && host::Stat(DirectoryOf(name), &status) != 0) return false;
  *device = status.device;
  return true;
}

}  // namespace

const std::string& FileNameChars() {
  static const std::string chars = [] {
    std::string set =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        "!#$%&'()-.:@/_{}~`+ ";
    // Every byte from 0x80 up is allowed, so names in UTF-8 pass although each byte is tested by
    // itself.
    for (int c = 0x80; c <= 0xFF; ++c) set += static_cast<char>(c);
    return set;
  }();
  return chars;
}

// Tests the characters only, not whether the directory exists; an empty path passes.
bool IsLegalDir(const std::string& path) { return AllNameChars(path); }

bool IsLegalFileName(const std::string& name) {
  PathParts parts = SplitPath(name);
  // The name before the last stop must not be empty: ".bib" is refused, while "a.b.bib" passes
  // with the name "a.b".
  if (parts.name.empty() || !IsLegalDir(parts.directory) || !AllNameChars(parts.name)) return false;
  if (parts.extension.size() <= 1) return true;
  std::string afterStop = parts.extension.substr(1);
  return AllNameChars(afterStop) && afterStop.find('.') == std::string::npos;
}

// Anything but a directory counts, devices and pipes included; CheckFile is the stricter test.
bool FileExists(const std::string& name) {
  host::FileStatus status;
  return !name.empty() && host::Stat(name, &status) == 0 && !status.isDirectory;
}

// True for a directory too, since only regular files are excluded.
bool IsSpecialFile(const std::string& name) {
  host::FileStatus status;
  return !name.empty() && host::Stat(name, &status) == 0 && !status.isRegular;
}

// -1 stands for no such file or a directory; 0 is an existing empty file.
int64_t FileSize(const std::string& name) {
  host::FileStatus status;
  if (name.empty() || host::Stat(name, &status) != 0 || status.isDirectory) return -1;
  return status.size;
}

bool IsReadOnly(const std::string& name) { return FileExists(name) && !host::MayWrite(name); }

FileCheck CheckFile(const std::string& name, bool forWriting) {
  host::FileStatus status;
  if (name.empty() || host::Stat(name, &status) != 0) return FileCheck::kMissing;
  // Settled before the file is opened, because opening a named pipe can block until its other end
  // is opened.
  if (!status.isRegular) return FileCheck::kNotRegular;
  host::File file;
  if (!host::MayRead(name) || file.OpenForReading(name) != 0) return FileCheck::kUnreadable;
  if (forWriting && !host::MayWrite(name)) return FileCheck::kNotWritable;
  return FileCheck::kOk;
}

// kMissing and kOk both give an empty text, so a caller must tell a missing file apart by the
// check itself.
std::string FileCheckText(FileCheck check, const std::string& name) {
  switch (check) {
    case FileCheck::kNotRegular: return " " + name + " is not a regular file! ";
    case FileCheck::kUnreadable: return " Can't read file " + name + "! ";
    case FileCheck::kNotWritable: return " File " + name + " is Read Only! ";
    default: return "";
  }
}

bool IsReadable(const std::string& name) { return CheckFile(name, false) == FileCheck::kOk; }

bool CreateEmptyFile(const std::string& name) {
  if (name.empty() || FileExists(name)) return false;
  host::File file;
  return file.Create(name) == 0 && file.Close() == 0;
}

int EraseFile(const std::string& name) {
  // A memory pool has no file to remove, which counts as success.
  if (name == "[xms]" || name == "[ems]") return 0;
  if (name.empty()) return kFileNotFound;
  // A temporary that cannot be removed now stays registered, for the
  // program's end to try again.
  const int error = host::Remove(name);
  // A file that is already gone is forgotten too, though the caller still gets kFileNotFound.
  if (error == 0 || error == ENOENT) host::ForgetTemporary(name);
  return ErrorCode(error);
}

int RenameFile(const std::string& oldName, const std::string& newName) {
  if (oldName.empty() || newName.empty()) return kFileNotFound;
  return ErrorCode(host::RenameNoReplace(oldName, newName));
}

// Returns the full name of a new, closed file in `directory` (the current one when empty), or ""
// on failure. The file stays registered as a temporary until EraseFile removes it.
std::string MakeTempFile(const std::string& directory) {
  // A directory without write permission takes no file, even from a user
  // who could write there anyway.
  if (!host::MayWrite(directory.empty() ? "." : directory)) return "";
  host::File file;
  std::string name;
  if (host::CreateTemporary(file, WithSlash(directory), &name) != 0) return "";
  file.Close();
  // Registered under its full name, as it is erased.
  host::ForgetTemporary(name);
  const std::string full = ExpandPath(name);
  // An unregistered file would be left behind at the program's end, so it is removed and the call
  // fails.
  if (host::RegisterTemporary(full) != 0) {
    host::Remove(name);
    return "";
  }
  return full;
}

int ChangeDirectory(const std::string& path) {
  if (!IsLegalDir(path)) return kIllegalDirectory;
  // Brought to the form without a final slash for the comparison below: "/a/b/" becomes "/a/b".
  std::string full = WithoutSlash(ExpandPath(path));
  if (full == host::CurrentDirectory()) return 0;
  host::FileStatus status;
  if (int error = host::Stat(full, &status))
    return error == ENOENT ? kPathNotFound : ErrorCode(error);
  if (!status.isDirectory) return kPathNotFound;
  if (!host::MaySearch(full)) return kAccessDenied;
  int error = host::ChangeDir(full);
  return error == ENOENT ? kPathNotFound : ErrorCode(error);
}

int64_t FreeSpace(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The pools come before IsLegalDir, which would refuse their names for the square brackets.
  if (upper == "[XMS]") return XmsFreeBytes();
  if (upper == "[EMS]") return EmsFreeBytes();
  if (name.empty() || !IsLegalDir(name)) return -1;
  host::FileStatus status;
  // A name that does not exist yet is measured by its directory.
  std::string place = host::Stat(name, &status) == 0 ? name : DirectoryOf(name);
  int64_t bytes = 0;
  return host::FreeBytes(place, &bytes) == 0 ? bytes : -1;
}

std::string FindOnPath(const std::string& name, const std::string& pathList) {
  if (name.empty()) return "";
  // The name as given, relative to the current directory, wins over the list.
  if (FileExists(name)) return ExpandPath(name);
  return FindInList(name, pathList);
}

std::string FindInList(const std::string& name, const std::string& pathList) {
  if (name.empty() || name[0] == '/') return "";
  size_t start = 0;
  // With <= an empty last item is still visited; the loop ends because the last item sets start to
  // the size + 1.
  while (start <= pathList.size()) {
    size_t end = pathList.find(';', start);
    if (end == std::string::npos) end = pathList.size();
    std::string directory = pathList.substr(start, end - start);
    start = end + 1;
    // Empty items are skipped here, which is why PathVariableToList writes the current directory
    // as "./".
    if (directory.empty() || !host::MaySearch(directory)) continue;
    std::string candidate = WithSlash(directory) + name;
    if (FileExists(candidate)) return ExpandPath(candidate);
  }
  return "";
}

// Turns a colon list into the semicolon list that FindInList reads: "/bin::/usr" becomes
// "/bin/;./;/usr/", and an empty value becomes "./".
std::string PathVariableToList(const std::string& value) {
  std::string list;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    std::string directory = value.substr(start, end - start);
    start = end + 1;
    // No item is ever empty, so the list is empty only before the first one.
    if (!list.empty()) list += ';';
    list += directory.empty() ? "./" : WithSlash(directory);
  }
  return list;
}

// Rounded down to whole units: a remainder smaller than one unit counts as 0, and XmsAvailable is
// then false.
int64_t XmsFreeBytes() { return XmsPool().FreeBytes() / kXmsUnit * kXmsUnit; }

int64_t EmsFreeBytes() { return EmsPool().FreeBytes() / kEmsPage * kEmsPage; }

bool XmsAvailable() { return XmsFreeBytes() > 0; }

bool EmsAvailable() { return EmsFreeBytes() > 0; }

// The directory keeps its slash and the extension its stop, so the three parts joined give the
// path again: "/a/b.c.bib" splits into "/a/", "b.c" and ".bib".
PathParts SplitPath(const std::string& path) {
  PathParts parts;
  size_t slash = path.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.directory = path.substr(0, nameStart);
  std::string last = path.substr(nameStart);
  size_t stop = last.rfind('.');
  if (stop == std::string::npos) {
    parts.name = last;
  } else {
    parts.name = last.substr(0, stop);
    parts.extension = last.substr(stop);
  }
  return parts;
}

// Works on the text alone and follows no links: with the current directory "/home", "x/../y/./z/"
// becomes "/home/y/z/", whether or not x exists.
std::string ExpandPath(const std::string& name) {
  std::string full = name;
  if (name.empty() || name[0] != '/') {
    std::string current = host::CurrentDirectory();
    // Without a current directory the name comes back as it was, possibly still relative.
    if (current.empty()) return name;
    full = current + "/" + name;
  }
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string component = full.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // A ".." at the root is dropped, so the path never climbs above "/".
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  std::string result;
  for (const std::string& component : components) result += "/" + component;
  if (result.empty()) return "/";
  // The final slash matters to DirectoryOf, which gives "/a/b/" for "/a/b/" but "/a/" for "/a/b".
  if (!name.empty() && name.back() == '/') result += "/";
  return result;
}

std::string DirectoryOf(const std::string& name) {
  std::string directory = SplitPath(ExpandPath(name)).directory;
  return directory.empty() ? "/" : directory;
}

// Compares device and inode, so two hard links to one file are the same; false when either name
// can't be examined.
bool SameFile(const std::string& a, const std::string& b) {
  host::FileStatus first, second;
  return host::Stat(a, &first) == 0 && host::Stat(b, &second) == 0 &&
         first.device == second.device && first.inode == second.inode;
}

// False also when either device is unknown, as for a memory name.
bool SameFileSystem(const std::string& a, const std::string& b) {
  uint64_t first = 0, second = 0;
  return DeviceOf(a, &first) && DeviceOf(b, &second) && first == second;
}

bool IsOptionWord(const std::string& word, const std::vector<std::string>& optionNames) {
  if (word.empty()) return false;
  if (word[0] == '-') return true;
  // A word with "/" may be an absolute path, so it is an option only when the rest is a known
  // name. That rest is lowered first, so `optionNames` must be in lower case: "/Help" matches
  // "help".
  if (word[0] != '/') return false;
  std::string rest = LowerAscii(word.substr(1));
  return std::find(optionNames.begin(), optionNames.end(), rest) != optionNames.end();
}

}  // namespace kiplex
