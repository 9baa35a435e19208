// The current entry and the world outside: Key to clipboard puts the key
// on the terminal's clipboard in the configured cite form; open Link hands
// the entry's link to $BROWSER as one argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "session.h"

namespace kiplex {
namespace {

// Drives the program through a ScreenSession: it types menu keys on a one-entry or empty file,
// then checks what left the program and what the screen says. Config supplies the configuration,
// with `more` spliced in before the closing brace of the parameters block, so each line passed
// must end in its own line feed. The link tests that need a browser put a FakeBrowser in the
// session's directory, so the session has to be built first and BROWSER changes only afterwards.
std::string Config(const std::string& more = "") {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\n" + more +
         "}\n"
         "\\fields{\ntitle\nurl\ndoi\nfile\n}\n"
         "\\entrytypes{\nmisc{title}\n}\n"
         "\\showformat{\n<<title>>\n}\nend\n";
}

TEST(KeyToClipboard, PutsTheCiteFormWithTheKey) {
  struct Case {
    const char* name;
    std::string more, expected;
  };
  // Each %k in the form is replaced, not just the first: [%k](%k) gives [Smith:2020](Smith:2020).
  const Case cases[] = {
      {"cite form", "citeformat = \\cite{%k}\n", "\\cite{Smith:2020}"},
      {"two keys in the form", "citeformat = [%k](%k)\n", "[Smith:2020](Smith:2020)"},
      {"no form: the key alone", "", "Smith:2020"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions o = OnFile("@misc{Smith:2020, title={T}}\n");
    o.config = Config(c.more);
    ScreenSession s(o);
    s.Type("NEK");
    EXPECT_EQ(s.TerminalClipboard(), c.expected);
    EXPECT_TRUE(OnScreen(s, " Copied to the clipboard: " + c.expected + " ")) << s.Screen();
  }
}

TEST(KeyToClipboard, WantsAnEntry) {
  SessionOptions o = OnFile("");
  o.config = Config();
  ScreenSession s(o);
  s.Type("EK");
  EXPECT_TRUE(OnScreen(s, " Nothing to copy! ")) << s.Screen();
  // An empty clipboard shows that nothing was sent along with the message.
  EXPECT_EQ(s.TerminalClipboard(), "");
}

// $BROWSER for the test's run: a script that writes its arguments, one a
// line, into a file of the session's directory.
class FakeBrowser {
 public:
  // The script writes to a .part file and renames it at the end, so the record's existence means
  // it is complete and a reader can't catch half of it.
  explicit FakeBrowser(const std::filesystem::path& dir) : record_(dir / "browser-args") {
    const std::filesystem::path script = dir / "browser";
    // The temporary stream closes at the end of this statement, before the script can be run.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                          << record_.string() << ".part\nmv " << record_.string() << ".part "
                          << record_.string() << "\n";
    chmod(script.c_str(), 0755);
    const char* before = std::getenv("BROWSER");
    // Copied, because the later setenv may invalidate the pointer getenv returned.
    if (before) before_ = before;
    hadBrowser_ = before != nullptr;
    setenv("BROWSER", script.c_str(), 1);
  }
  ~FakeBrowser() {
    if (hadBrowser_) setenv("BROWSER", before_.c_str(), 1);
    else unsetenv("BROWSER");
  }
  // What the browser was given; "" when it was not started within 5 s.
  std::string Arguments() const {
    // 500 waits of 10 ms make the 5 s. If the record never appears, the stream below fails to open
    // and the result is empty.
    for (int i = 0; i < 500 && !std::filesystem::exists(record_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Started() const { return std::filesystem::exists(record_); }

 private:
  std::filesystem::path record_;
  std::string before_;
  // Tells an unset BROWSER from one set to an empty string; before_ is empty in both cases.
  bool hadBrowser_ = false;
};

TEST(OpenLink, HandsTheLinkToTheBrowserAsOneArgument) {
  struct Case {
    const char* name;
    std::string fields, expected;
  };
  // The script ends each argument with a line feed, so a link split at its blank would show as two
  // lines. The first case also shows url preferred to doi and \_ turned into a plain underscore.
  const Case cases[] = {
      {"url", "url={https://example.org/a\\_b?x=1&y=2}, doi={10.1/x}", "https://example.org/a_b?x=1&y=2\n"},
      {"doi", "doi={10.1000/182}", "https://doi.org/10.1000/182\n"},
      {"doi: url", "url={doi:10.1000/182}", "https://doi.org/10.1000/182\n"},
      // A blank and shell characters stay inside the one argument.
      {"shell characters", "url={http://x.org/$(touch pwned);a b}", "http://x.org/$(touch pwned);a b\n"},
      {"file", "file={:paper one.pdf:PDF;other.pdf}", "/paper one.pdf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions o = OnFile("@misc{a, title={T}, " + c.fields + "}\n");
    o.config = Config();
    o.files["paper one.pdf"] = "%PDF";
    ScreenSession s(o);
    FakeBrowser browser(s.Dir());
    s.Type("NEL");
    std::string expected = c.expected;
    // Only the file case starts with a slash; its full path depends on the session's directory,
    // known only at run time.
    if (expected[0] == '/') expected = s.Dir().string() + expected;
    EXPECT_EQ(browser.Arguments(), expected);
    // Checked after Arguments() has waited, so the script has had its chance to run.
    EXPECT_FALSE(std::filesystem::exists(s.Dir() / "pwned"));
    EXPECT_TRUE(OnScreen(s, " Next ")) << s.Screen();  // no box: the screen is the program's
  }
}

TEST(OpenLink, RefusesWhatIsNoLinkToOpen) {
  struct Case {
    const char* name;
    std::string fields, box;
  };
  // The first case leaves just a trailing comma after the title. In the last, the closing brace
  // ends the \x01 escape, since it is no hex digit.
  const Case cases[] = {
      {"nothing", "", " The entry has no url, doi or file to open. "},
      {"other scheme", "url={javascript:alert(1)}", " Only http:, https: and doi links and existing files are opened. "},
      {"missing file", "file={gone.pdf}", " The file \"gone.pdf\" does not exist. "},
      {"control character", "url={https://x.org/\x01}", " The link holds control characters: it was not opened. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions o = OnFile("@misc{a, title={T}, " + c.fields + "}\n");
    o.config = Config();
    ScreenSession s(o);
    FakeBrowser browser(s.Dir());
    s.Type("NEL");
    EXPECT_TRUE(OnScreen(s, c.box)) << s.Screen();
    // There is no event to wait for when nothing should start, so a wrongly launched script gets a
    // moment to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(browser.Started());
  }
}

TEST(OpenLink, SaysSoWithoutABrowser) {
  SessionOptions o = OnFile("@misc{a, title={T}, doi={10.1/x}}\n");
  o.config = Config();
  ScreenSession s(o);
  const char* path = std::getenv("PATH");
  const std::string pathBefore = path ? path : "";
  const char* browser = std::getenv("BROWSER");
  // The value is saved as a copy; after the unsetenv the pointer serves only to tell whether there
  // was one.
  const std::string browserBefore = browser ? browser : "";
  unsetenv("BROWSER");
  setenv("PATH", s.Dir().c_str(), 1);  // no xdg-open there
  s.Type("NEL");
  // Restored before the check, so a failed expectation can't leave later tests with the changed
  // PATH.
  setenv("PATH", pathBefore.c_str(), 1);
  if (browser) setenv("BROWSER", browserBefore.c_str(), 1);
  EXPECT_TRUE(OnScreen(s, " Neither $BROWSER nor xdg-open can open https://doi.org/10.1/x "))
      << s.Screen();
}

}  // namespace
}  // namespace kiplex
