// The LINK collector: which slots are linked, and in what order.
#include "store/bibfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;

// Only files that can be read are linked, each file once however many
// slots name it; none of them is opened in a way that could wait (a FIFO
// here would hang the test).
TEST(CollectLinkOrder, LinksEachReadableFileOnce) {
  testing_files::TempDir dir;
  testing_files::WriteFile(dir.Path("a.bib"), "@misc{a, title={A}}\n");
  testing_files::WriteFile(dir.Path("b.bib"), "@misc{b, title={B}}\n");
  testing_files::WriteFile(dir.Path("locked.bib"), "@misc{l, title={L}}\n");
  fs::permissions(dir.Path("locked.bib"), fs::perms::none);
  ASSERT_EQ(mkfifo(dir.Path("p.bib").c_str(), 0600), 0);
  fs::create_directory(dir.Path("d.bib"));
  fs::create_symlink(dir.Path("a.bib"), dir.Path("same.bib"));

  BibFileTable files;
  const char* names[] = {"a.bib",       "p.bib",    "d.bib", "locked.bib",
                         "missing.bib", "same.bib", "b.bib"};
  for (int k = 1; k <= 7; ++k) files.slot[k].name = dir.Path(names[k - 1]);
  std::vector<std::string> notices;
  ASSERT_EQ(CollectLinkOrder(files, &notices), 2);
  EXPECT_EQ(files.linkOrder[1], 1);
  EXPECT_EQ(files.linkOrder[2], 7);
  EXPECT_EQ(notices,
            (std::vector<std::string>{" " + dir.Path("same.bib") + " is the same file as " +
                                      dir.Path("a.bib") + " - linked once. "}));
  EXPECT_EQ(CollectLinkOrder(files), 2);  // the notices are optional
}

}  // namespace
}  // namespace kiplex
