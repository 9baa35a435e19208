// A fresh directory under the system's temporary directory for one test,
// removed with everything in it (whatever its permissions) at the end; and
// small helpers to write and read files there.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace kiplex {
namespace testing_files {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    for (;;) {
      path_ = fs::temp_directory_path() / ("kiplex-test-" + std::to_string(random()));
      if (fs::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, or a name in it, as a string ("" gives the directory with a trailing "/").
  std::string Path(const std::string& name = "") const { return path_.string() + "/" + name; }

 private:
  fs::path path_;
};

inline void WriteFile(const std::string& name, const std::string& content) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline unsigned Mode(const std::string& name) {
  return static_cast<unsigned>(fs::status(name).permissions()) & 07777;
}

inline void SetMode(const std::string& name, unsigned mode) {
  fs::permissions(name, static_cast<fs::perms>(mode), fs::perm_options::replace);
}

// Whether this process may read a file that grants nobody anything (root may).
inline bool PermissionsBypassed(const TempDir& dir) {
  std::string probe = dir.Path("permission-probe");
  WriteFile(probe, "x");
  SetMode(probe, 0);
  bool bypassed = std::ifstream(probe).is_open();
  fs::remove(probe);
  return bypassed;
}

}  // namespace testing_files
}  // namespace kiplex
