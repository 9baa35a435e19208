#include "host/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "faulty_filesystem.h"
#include "host/terminal_signals.h"
#include "temp_dir.h"

namespace kiplex {
namespace {

// The files registered are removed when the program ends (the signal
// handlers and every way out of a run call RemoveTemporaries); one that was
// forgotten, or taken its final place, stays.
TEST(TemporaryFiles, RegisteredOnesAreRemovedAtTheEndAndForgottenOnesStay) {
  // Registrations other tests left (a failed removal keeps its file
  // registered) go first.
  host::RemoveTemporaries();
  testing_files::TempDir dir;
  const std::string kept = dir.Path("kept"), removed = dir.Path("removed");
  testing_files::WriteFile(kept, "k");
  testing_files::WriteFile(removed, "r");
  ASSERT_EQ(host::RegisterTemporary(kept), 0);
  ASSERT_EQ(host::RegisterTemporary(removed), 0);
  host::ForgetTemporary(kept);
  host::RemoveTemporaries();
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(removed));
  // Each removal happens once: a file of that name made afterwards stays.
  testing_files::WriteFile(removed, "again");
  host::RemoveTemporaries();
  EXPECT_TRUE(std::filesystem::exists(removed));
}

// However many exist at once, each is registered and removed at the end
// (slots forgotten in between are taken again); a name the table cannot
// hold is refused, not dropped.
TEST(TemporaryFiles, ThereIsNoLimitToHowManyAndANameTooLongIsRefused) {
  testing_files::TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    names.push_back(dir.Path("t" + std::to_string(i)));
    testing_files::WriteFile(names.back(), "t");
    ASSERT_EQ(host::RegisterTemporary(names.back()), 0) << i;
    if (i % 3 == 0) host::ForgetTemporary(names.back());
  }
  host::RemoveTemporaries();
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(std::filesystem::exists(names[i]), i % 3 == 0) << names[i];
  EXPECT_EQ(host::RegisterTemporary(dir.Path(std::string(5000, 'x'))), ENAMETOOLONG);
  EXPECT_EQ(host::RegisterTemporary(""), EINVAL);
}

// A signal that ends the program removes every temporary it holds, however
// many there are, from its handler.
TEST(TemporaryFiles, ASignalThatEndsTheProgramRemovesThemAll) {
  testing_files::TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalModes modes;
    modes.fd = open("/dev/null", O_WRONLY);
    GuardTerminal(modes);
    for (int i = 0; i < 30; ++i) {
      host::File file;
      std::string name;
      if (host::CreateTemporary(file, dir.Path(""), &name) != 0) _exit(1);
    }
    raise(SIGTERM);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("")));
}

// A temporary whose removal fails stays registered: the end of the program
// removes it after all.
TEST(TemporaryFiles, ATemporaryThatCouldNotBeRemovedIsRemovedAtTheEnd) {
  testing_files::TempDir dir;
  host::File file;
  std::string name;
  ASSERT_EQ(host::CreateTemporary(file, dir.Path(""), &name), 0);
  file.Close();
  host::TestFileSystem().FailCall(1, EIO);
  host::RemoveTemporary(name);
  host::ClearFaults();
  ASSERT_TRUE(std::filesystem::exists(name));
  host::RemoveTemporaries();
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
}  // namespace kiplex
