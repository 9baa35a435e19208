#include "host/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace kiplex {
namespace {

// The files registered are removed when the program ends (the signal
// handlers and every way out of a run call RemoveTemporaries); one that was
// forgotten, or taken its final place, stays.
TEST(TemporaryFiles, RegisteredOnesAreRemovedAtTheEndAndForgottenOnesStay) {
  // Registrations other tests left (a failed removal keeps its file
  // registered) go first, so that every slot is free here.
  host::RemoveTemporaries();
  testing_files::TempDir dir;
  const std::string kept = dir.Path("kept"), removed = dir.Path("removed");
  testing_files::WriteFile(kept, "k");
  testing_files::WriteFile(removed, "r");
  host::RegisterTemporary(kept);
  host::RegisterTemporary(removed);
  host::ForgetTemporary(kept);
  host::RemoveTemporaries();
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(removed));
  // Each removal happens once: a file of that name made afterwards stays.
  testing_files::WriteFile(removed, "again");
  host::RemoveTemporaries();
  EXPECT_TRUE(std::filesystem::exists(removed));
}

}  // namespace
}  // namespace kiplex
