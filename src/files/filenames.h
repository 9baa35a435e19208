// The file-name layer: legal names, existence, size, erase, rename, unique
// files, changing directory, free space, list search and path helpers; also
// for the memory names "[xms]" and "[ems]". Nothing here shows anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiplex {

// Error codes of EraseFile, RenameFile and ChangeDirectory (0 = done).
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNotSameDevice = 17;
constexpr int kGeneralFailure = 31;
constexpr int kIllegalDirectory = 255;  // ChangeDirectory: the path is not a legal directory

// Characters allowed in file and directory names: letters, digits,
// ! # $ % & ' ( ) - . : @ / _ { } ~ ` + and the blank, and every byte from
// 0x80 up (the bytes of UTF-8 names).
const std::string& FileNameChars();

// Every character in FileNameChars; the empty path is legal.
bool IsLegalDir(const std::string& path);
// A legal directory part, a non-empty name and an extension without a
// further full stop ("refs." is legal, ".bib" is not).
bool IsLegalFileName(const std::string& name);

// Whether the name is an existing file (not a directory); false for "".
bool FileExists(const std::string& name);
// The name exists but is no regular file: a directory, FIFO, device or
// socket, which reading could hang on or make no sense of.
bool IsSpecialFile(const std::string& name);
// The size of an existing file; -1 when there is none.
int64_t FileSize(const std::string& name);
// An existing file that has no write bit set or that the user may not write.
bool IsReadOnly(const std::string& name);

// The one test of a file the program is to read (and, with `forWriting`,
// to write) under a name the user gave: it exists, is a regular file (no
// directory, FIFO, device or socket, which reading could hang on or make
// no sense of), opens for reading (which never waits) and, for writing,
// may be written.
enum class FileCheck { kOk, kMissing, kNotRegular, kUnreadable, kNotWritable };
FileCheck CheckFile(const std::string& name, bool forWriting);
// The refusal of a file that failed the test: " NAME is not a regular
// file! ", " Can't read file NAME! " or " File NAME is Read Only! " ("" for
// kOk and kMissing, which each place answers in its own way).
std::string FileCheckText(FileCheck check, const std::string& name);

// Whether an existing file can be opened for reading: CheckFile is kOk.
bool IsReadable(const std::string& name);
// Creates a new empty file; false when it exists already or cannot be made.
bool CreateEmptyFile(const std::string& name);

// 0 for "[xms]" and "[ems]" without doing anything; else deletes the file.
int EraseFile(const std::string& name);
// Renames; an existing `newName` is never replaced (kAccessDenied).
int RenameFile(const std::string& oldName, const std::string& newName);
// Creates an empty temporary file (of the temporaries' pattern, removed at
// every end of the program unless erased before) in `directory` (ending in
// "/", or empty for the current directory) and returns its full name; "" on
// failure or when the directory has no write permission.
std::string MakeTempFile(const std::string& directory);

// 0, kIllegalDirectory, kPathNotFound (missing, or not a directory),
// kAccessDenied (no execute bit set, or the user may not enter it), or
// kGeneralFailure. Nothing is done when the path is the current directory.
int ChangeDirectory(const std::string& path);

// Free bytes where `name` lives: "[xms]" and "[ems]" (any case) their pool's
// free bytes; -1 for an empty or illegal name or an unreadable place.
int64_t FreeSpace(const std::string& name);

// The full name of `name` in the current directory or, failing that, in the
// first directory of the ";"-separated list that holds it; "" when none does.
std::string FindOnPath(const std::string& name, const std::string& pathList);
// The same search along the list alone: the current directory counts only
// where the list names it.
std::string FindInList(const std::string& name, const std::string& pathList);
// A ":"-separated PATH value as a ";"-separated list whose elements end in "/".
std::string PathVariableToList(const std::string& value);

// Largest free block of the "[xms]" pool, free pages of the "[ems]" pool, in bytes.
int64_t XmsFreeBytes();
int64_t EmsFreeBytes();
bool XmsAvailable();
bool EmsAvailable();

struct PathParts {
  std::string directory;  // up to and including the last "/"; may be empty
  std::string name;       // up to the last full stop of the last component
  std::string extension;  // from that full stop on; may be empty
};
PathParts SplitPath(const std::string& path);

// The full path of `name`, with "." and ".." taken away by the text alone
// (symbolic links are not resolved); a trailing "/" is kept.
std::string ExpandPath(const std::string& name);
// The directory holding `name`, as a full path ending in "/".
std::string DirectoryOf(const std::string& name);
// Both names exist and are the same file (device and inode).
bool SameFile(const std::string& a, const std::string& b);
// Both names (or, for a name that does not exist, its directory) are on one
// file system.
bool SameFileSystem(const std::string& a, const std::string& b);

// A command-line word is an option when it starts with "-", or with "/" and
// the rest is one of `optionNames` (given in lower case; compared in any
// case). Any other word starting with "/" is an absolute path.
bool IsOptionWord(const std::string& word, const std::vector<std::string>& optionNames);

}  // namespace kiplex
