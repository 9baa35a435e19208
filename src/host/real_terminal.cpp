#include "host/real_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "host/cell_look.h"
#include "host/held_output.h"
#include "host/key_decoder.h"
#include "host/terminal_signals.h"
#include "host/terminfo_keys.h"

namespace kiplex {

namespace {

constexpr int kEscDelayMs = 25;
// A paste whose end marker has not come after this long ends with what came.
constexpr int kPasteGapMs = 1000;
const char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";  // button-event tracking, SGR coordinates
const char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
// Bracketed paste: pasted text comes between markers, so it is never keys.
const char kPasteOn[] = "\x1b[?2004h";
const char kPasteOff[] = "\x1b[?2004l";

int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string without its padding marks ("$<50>"): the program
// writes capabilities itself, and a terminal of today needs no delay.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string Capability(const char* name) {
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(s);
}

// Box characters need a UTF-8 locale; terminals are UTF-8 nowadays even
// where the environment names none.
void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

void WriteRaw(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

class CursesTerminal : public Terminal {
 public:
  ~CursesTerminal() override {
    End();
    if (screen_) delscreen(screen_);
    if (file_) std::fclose(file_);
  }

  bool Begin() override {
    if (active_) return true;
    if (!screen_ && !Open()) return false;
    Take();
    return true;
  }

  void End() override { Give(false); }
  bool Active() const override { return active_; }

  void Present(const CellGrid& cells, int cursorRow, int cursorCol, bool cursorShown) override {
    if (!active_) return;
    if (TooSmall()) {
      ShowTooSmall();
      return;
    }
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
      if (shownValid_ && shown_[i] == cells[i]) continue;
      DrawCell(i / kScreenCols, i % kScreenCols, cells[i]);
      shown_[i] = cells[i];
    }
    shownValid_ = true;
    InOneWrite([&] {
      SetCursorVisible(cursorShown);
      if (cursorShown) move(cursorRow - 1, cursorCol - 1);
      refresh();
    });
  }

  bool NextEvent(int timeoutMs, InputEvent& ev) override {
    if (!active_)
      throw std::runtime_error(failure_.empty() ? "the terminal is not in use" : failure_);
    const int64_t start = MonotonicMs();
    for (;;) {
      // While the notice shows, keys and clicks are dropped: they would act
      // on a screen the user cannot see.
      if (decoder_.Take(ev)) {
        if (TooSmall()) continue;
        return true;
      }
      if (TakeScreenChanged()) {
        ScreenChanged();
        ev = InputEvent{};
        ev.kind = InputEvent::kResize;
        return true;
      }
      if (ReadInput()) continue;
      const int64_t now = MonotonicMs();
      const int delay = decoder_.InPaste() ? kPasteGapMs : kEscDelayMs;
      if (decoder_.Pending() && now - lastByteMs_ >= delay) {
        decoder_.TimeOut();
        continue;
      }
      int wait = -1;
      if (timeoutMs >= 0) {
        if (now - start >= timeoutMs) return false;
        wait = static_cast<int>(timeoutMs - (now - start));
      }
      if (decoder_.Pending()) {
        const int left = static_cast<int>(delay - (now - lastByteMs_));
        wait = wait < 0 ? left : std::min(wait, left);
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
      if (poll(fds, fds[1].fd >= 0 ? 2 : 1, wait) < 0 && errno != EINTR)
        throw std::runtime_error(std::string("cannot wait for the terminal: ") +
                                 std::strerror(errno));
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN))
        TerminalLost();
    }
  }

  int Colours() const override {
    if (!screen_) Probe();
    return colours_;
  }

  bool HasMouse() const override {
    if (!screen_) Probe();
    return mouse_;
  }

  void Suspend() override { Give(true); }
  void Bell() override {
    if (active_) beep();
  }
  void Resume() override {
    if (screen_ && !active_) Take();
  }
  void SetClipboard(const std::string& text) override {
    if (active_) WriteRaw(fd_, "\x1b]52;c;" + Base64(text) + "\a");
  }

 private:
  // Learns what the terminal offers without taking it (nothing is sent).
  void Probe() const {
    if (probed_) return;
    probed_ = true;
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    int error = 0;
    TERMINAL* before = cur_term;
    if (setupterm(nullptr, fd, &error) == OK) {
      ReadCapabilities();
      del_curterm(cur_term);
    }
    set_curterm(before);
    close(fd);
  }

  void ReadCapabilities() const {
    const int colours = tigetnum("colors");
    colours_ = colours > 0 ? colours : 0;
    mouse_ = !Capability("kmous").empty();
  }

  bool Open() {
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return Fail(std::string("cannot open the terminal: ") + std::strerror(errno));
    if (tcgetattr(fd_, &shell_) != 0) {
      close(fd_);
      fd_ = -1;
      return Fail("standard input is not a terminal");
    }
    ChooseLocale();
    file_ = fdopen(fd_, "r+");
    // The signal handlers write to a descriptor of their own, which is never
    // the frame pipe.
    guardFd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    OpenFramePipe();
    // The handlers go in first, so that the library leaves the signals to us.
    TerminalModes modes;
    modes.fd = guardFd_;
    modes.shell = modes.program = shell_;
    GuardTerminal(modes);
    const char* term = std::getenv("TERM");
    const std::string name = std::string("the terminal type \"") + (term ? term : "") + "\"";
    const std::string refused = Refusal();
    if (refused.empty()) screen_ = newterm(nullptr, file_, file_);
    if (!screen_) {
      UnguardTerminal();
      for (int fd : {guardFd_, frameIn_, frameOut_})
        if (fd >= 0) close(fd);
      guardFd_ = frameIn_ = frameOut_ = -1;
      std::fclose(file_);
      file_ = nullptr;
      fd_ = -1;
      return Fail(name + (refused.empty() ? " is not known" : refused));
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // keys are decoded here, from the bytes themselves
    typeahead(-1);          // and a refresh is never cut short by typing
    ReadCapabilities();
    probed_ = true;
    SetUpColours();
    for (const KeySequence& k : LoadedTerminfoKeys()) decoder_.AddSequence(k.sequence, k.key);
    modesOn_ = std::string(mouse_ ? kMouseOn : "") + kPasteOn;
    modesOff_ = std::string(kPasteOff) + (mouse_ ? kMouseOff : "");
    giveBack_ = modesOff_ + Capability("sgr0") + Capability("cnorm") + Capability("rmcup") + Wipe();
    takeAgain_ = Capability("smcup") + modesOn_;
    civis_ = Capability("civis");
    cnorm_ = Capability("cnorm");
    return true;
  }

  // Why the terminal cannot show the screen (empty when it can), learnt
  // before anything is sent to it.
  std::string Refusal() const {
    int error = 0;
    TERMINAL* before = cur_term;
    if (setupterm(nullptr, fd_, &error) != OK) {
      set_curterm(before);
      return " is not known";
    }
    const bool addressable = !Capability("cup").empty();
    del_curterm(cur_term);
    set_curterm(before);
    return addressable ? "" : " cannot place the cursor";
  }

  // A terminal without a second screen keeps the program's frame when it is
  // given back: it is cleared and the cursor put on the bottom line, where
  // the shell's prompt then starts. Empty where a second screen exists.
  std::string Wipe() const {
    if (!Capability("smcup").empty()) return "";
    const std::string cup = Capability("cup");
    const char* bottom = cup.empty() ? nullptr : tiparm(cup.c_str(), LINES - 1, 0);
    return Capability("clear") + (bottom ? WithoutPadding(bottom) : "");
  }

  bool Fail(const std::string& why) {
    failure_ = "cannot show the screen: " + why;
    return false;
  }

  void SetUpColours() {
    look_ = 0;
    if (!has_colors() || start_color() != OK || COLORS < 8) return;
    look_ = (COLORS >= 16 && COLOR_PAIRS > 128) ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < look_; ++fg) {
        const int pair = PairOf(fg, bg);
        if (pair > 0 && pair < COLOR_PAIRS)
          init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
      }
  }

  // Pair 0 is the terminal's own colours; when the terminal has no pair to
  // spare, black on black uses it and is drawn as blanks.
  int PairOf(int fg, int bg) const {
    if (look_ == 16) return 1 + bg * 16 + fg;
    if (COLOR_PAIRS > 64) return 1 + bg * 8 + fg;
    return bg * 8 + fg;
  }

  void DrawCell(int row, int col, const Cell& cell) {
    CellLook look = LookOf(cell.attr, look_);
    // Every character of the screen grid is one cell wide already: what is
    // not was stored as the replacement character.
    wchar_t ch = static_cast<wchar_t>(cell.ch);
    if (look.hidden) ch = L' ';
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    if (look.underline) attrs |= A_UNDERLINE;
    int pair = 0;
    if (look_) {
      pair = PairOf(look.foreground, look.background);
    }
    const wchar_t text[2] = {ch, 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(row, col, &cc);
  }

  bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

  void ShowTooSmall() {
    erase();
    const std::string notice = "Kiplex needs " + std::to_string(kScreenCols) + " x " +
                               std::to_string(kScreenRows) + "; the window is " +
                               std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
    mvaddnstr(0, 0, notice.c_str(), COLS);
    InOneWrite([&] {
      SetCursorVisible(false);
      refresh();
    });
    shownValid_ = false;
  }

  // The library sends a frame in many small writes (one after each cursor
  // move); they are gathered in a pipe put in the terminal's place while it
  // draws, and reach the terminal in one write.
  template <typename Draw>
  void InOneWrite(Draw draw) {
    const int tty = frameOut_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 3) : -1;
    if (tty < 0 || dup2(frameOut_, fd_) < 0) {
      if (tty >= 0) close(tty);
      draw();
      return;
    }
    draw();
    dup2(tty, fd_);
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    close(tty);
    std::string frame;
    char buf[16384];
    ssize_t n;
    while ((n = read(frameIn_, buf, sizeof buf)) > 0) frame.append(buf, static_cast<size_t>(n));
    WriteRaw(fd_, frame);
  }

  // The pipe of InOneWrite, big enough for any frame (both ends never block).
  void OpenFramePipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    frameIn_ = ends[0];
    frameOut_ = ends[1];
  }

  void SetCursorVisible(bool visible) {
    if (cursorVisible_ == static_cast<int>(visible)) return;
    curs_set(visible ? 1 : 0);
    cursorVisible_ = visible;
  }

  void Take() {
    refresh();  // the library sets its modes again and enters the program's screen
    TerminalModes modes;
    modes.fd = guardFd_;
    modes.shell = shell_;
    tcgetattr(fd_, &modes.program);
    modes.giveBack = giveBack_;
    modes.takeAgain = takeAgain_;
    GuardTerminal(modes);
    WriteRaw(fd_, modesOn_);
    HoldOutput();
    decoder_.Reset();
    active_ = true;
    ScreenChanged();
  }

  void Give(bool forChild) {
    if (!active_) return;
    WriteRaw(fd_, modesOff_);
    const std::string wipe = Wipe();
    endwin();  // the normal screen and the modes the terminal had
    WriteRaw(fd_, wipe);
    tcflush(fd_, TCIFLUSH);  // what was typed for the program is not for the shell
    ReleaseOutput();
    if (forChild) SetTerminalOwned(false);
    else UnguardTerminal();
    active_ = false;
  }

  // After a resize, a continue or a new start: the library learns the size
  // and everything is sent again.
  void ScreenChanged() {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
      resizeterm(ws.ws_row, ws.ws_col);
    erase();
    clearok(curscr, TRUE);
    shownValid_ = false;
    WriteRaw(fd_, cursorVisible_ == 1 ? cnorm_ : civis_);
  }

  bool ReadInput() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return false;
    char buf[512];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) TerminalLost();
    lastByteMs_ = MonotonicMs();
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    return true;
  }

  // The terminal went away (its window was closed).
  [[noreturn]] void TerminalLost() {
    GiveBackTerminalNow();
    throw std::runtime_error("the terminal was closed");
  }

  int fd_ = -1;
  int guardFd_ = -1;                  // the terminal again, for the signal handlers
  int frameIn_ = -1, frameOut_ = -1;  // the pipe a frame is gathered in
  std::FILE* file_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool active_ = false;
  termios shell_{};
  std::string failure_;
  mutable bool probed_ = false;
  mutable int colours_ = 0;
  mutable bool mouse_ = false;
  int look_ = 0;  // colours used: 16, 8 or 0
  std::string modesOn_, modesOff_, giveBack_, takeAgain_, civis_, cnorm_;
  KeyDecoder decoder_;
  CellGrid shown_{};
  bool shownValid_ = false;
  int cursorVisible_ = 1;
  int64_t lastByteMs_ = 0;
};

}  // namespace

std::unique_ptr<Terminal> MakeRealTerminal() { return std::make_unique<CursesTerminal>(); }

}  // namespace kiplex
