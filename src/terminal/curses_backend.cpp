#include "terminal/curses_backend.h"

// ncurses calls its opaque terminal type "struct screen", which would clash
// with the namespace of the screen layer; C linkage does not mangle the
// name, so renaming it here changes nothing the library sees.
#define screen ncurses_screen
#include <curses.h>
#undef screen
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <thread>

#include "base/cp437.h"
#include "base/local_time.h"

namespace terminal {
namespace {

// The one piece of state a signal handler may touch; read only by the
// back end, which turns it into TerminalSignal at a safe point.
volatile sig_atomic_t stopSignal = 0;

extern "C" void noteStopSignal(int signal) { stopSignal = signal; }

// SIGQUIT too: Ctrl-\ reaches the program as a signal in cbreak mode, and
// its default action would leave the terminal without echo.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kStopSignalCount = 4;

// How long one wait for input lasts before signals and the window size are
// looked at again.
constexpr int kWaitSliceMs = 100;
// A menu that polls again and again idles this long per empty poll, so it
// does not keep a processor busy.
constexpr int kIdlePollMs = 20;

constexpr const char* kTooSmallNotice[] = {
    "Das Fenster ist zu klein: das Kassabuch braucht 80 x 25 Zeichen.",
    "Bitte das Fenster vergr\u00f6\u00dfern; es geht dann von selbst weiter.",
    "(Terminal too small: 80 x 25 needed.)",
};

// The PC palette's order (black, blue, green, cyan, red, magenta, brown,
// grey) against curses' (black, red, green, yellow, blue, magenta, cyan,
// white).
constexpr short kCursesColour[8] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                    COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                    COLOR_YELLOW, COLOR_WHITE};

std::optional<screen::SpecialKey> specialKeyOf(int code) {
  switch (code) {
    case KEY_UP:
      return screen::SpecialKey::kUp;
    case KEY_DOWN:
      return screen::SpecialKey::kDown;
    case KEY_LEFT:
      return screen::SpecialKey::kLeft;
    case KEY_RIGHT:
      return screen::SpecialKey::kRight;
    case KEY_HOME:
      return screen::SpecialKey::kHome;
    case KEY_END:
      return screen::SpecialKey::kEnd;
    case KEY_PPAGE:
      return screen::SpecialKey::kPageUp;
    case KEY_NPAGE:
      return screen::SpecialKey::kPageDown;
    case KEY_IC:
      return screen::SpecialKey::kInsert;
    case KEY_DC:
      return screen::SpecialKey::kDelete;
    case KEY_BTAB:
      return screen::SpecialKey::kShiftTab;
    default:
      break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(12)) {
    return static_cast<screen::SpecialKey>(
        static_cast<int>(screen::SpecialKey::kF1) + (code - KEY_F(1)));
  }
  return std::nullopt;
}

}  // namespace

struct CursesBackend::Impl {
  CursesOptions options;
  SCREEN* terminal = nullptr;
  struct sigaction previous[kStopSignalCount] = {};
  bool sixteenColours = false;
  bool coloured = false;

  screen::KeyDecoder decoder;
  std::deque<std::string> waiting;
  int emptyPolls = 0;

  // What was last shown, so a resize can draw it again.
  screen::VirtualScreen shown;
  bool redrawNeeded = true;
  bool noticeShown = false;

  void checkSignal() const {
    if (stopSignal != 0) throw TerminalSignal(stopSignal);
  }

  static bool tooSmall() {
    return LINES < screen::kScreenRows || COLS < screen::kScreenColumns;
  }

  short pairFor(screen::Color colour) const {
    int foreground = colour.plainForeground();
    if (!sixteenColours) foreground &= 7;
    return static_cast<short>(1 + foreground * 8 + colour.background);
  }

  void setUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    sixteenColours = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
    coloured = COLOR_PAIRS > 8 * 8;
    if (!coloured) return;
    int foregrounds = sixteenColours ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        short fgColour = kCursesColour[fg & 7];
        if (fg >= 8) fgColour = static_cast<short>(fgColour + 8);
        init_pair(static_cast<short>(1 + fg * 8 + bg), fgColour,
                  kCursesColour[bg]);
      }
    }
  }

  void drawCell(int row, int column, const screen::Cell& cell) {
    const screen::Color colour = cell.color;
    // Hidden text (black on black) goes out as blanks.
    bool hidden = colour.plainForeground() == colour.background;
    wchar_t text[2] = {
        hidden ? L' '
               : static_cast<wchar_t>(base::cp437ToUnicode(cell.character)),
        0};
    attr_t attributes = A_NORMAL;
    if (colour.blinks()) attributes |= A_BLINK;
    if (!sixteenColours && colour.plainForeground() >= 8) {
      attributes |= A_BOLD;
    }
    cchar_t out;
    setcchar(&out, text, attributes, coloured ? pairFor(colour) : 0, nullptr);
    // The bottom right cell leaves the cursor nowhere to go; curses still
    // writes it and reports an error, which means nothing here.
    mvadd_wch(row - 1, column - 1, &out);
  }

  void draw() {
    if (tooSmall()) {
      showNotice();
      return;
    }
    if (noticeShown) {
      clearok(stdscr, TRUE);
      noticeShown = false;
    }
    for (int row = 1; row <= screen::kScreenRows; ++row) {
      for (int column = 1; column <= screen::kScreenColumns; ++column) {
        drawCell(row, column, shown.cell(row, column));
      }
    }
    move(shown.cursorRow - 1,
         std::min(shown.cursorColumn, screen::kScreenColumns) - 1);
    refresh();
    redrawNeeded = false;
  }

  void showNotice() {
    erase();
    int row = 0;
    for (const char* line : kTooSmallNotice) {
      mvaddnstr(row++, 0, line, COLS);
    }
    move(std::min(row, LINES - 1), 0);
    refresh();
    noticeShown = true;
    redrawNeeded = true;
  }

  // Waits up to `ms` for one input event and files it: a key goes to the
  // waiting keys, a resize redraws.
  void readInput(int ms) {
    timeout(ms);
    int code = getch();
    if (code == ERR) return;
    if (code == KEY_RESIZE) {
      redrawNeeded = true;
      draw();
      return;
    }
    screen::DecodedKey key;
    if (code == KEY_ENTER) {
      key = decoder.feed('\r');
    } else if (code == KEY_BACKSPACE) {
      key = decoder.feed('\b');
    } else if (code >= KEY_MIN) {
      auto special = specialKeyOf(code);
      if (!special) return;  // a key the program has no use for
      key = decoder.special(*special);
    } else {
      key = decoder.feed(static_cast<std::uint8_t>(code));
    }
    if (key.kind == screen::DecodedKey::Kind::kRefused || key.afterBroken)
      beep();
    if (key.kind == screen::DecodedKey::Kind::kKey) waiting.push_back(key.key);
  }

  void waitUntilLargeEnough() {
    while (tooSmall()) {
      checkSignal();
      if (!noticeShown) showNotice();
      readInput(kWaitSliceMs);
    }
    if (redrawNeeded) draw();
  }
};

CursesBackend::CursesBackend(CursesOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  stopSignal = 0;
  // Installed before curses starts, so curses keeps them instead of its
  // own handlers.
  for (int i = 0; i < kStopSignalCount; ++i) {
    struct sigaction action = {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting read returns at once
    sigaction(kStopSignals[i], &action, &impl_->previous[i]);
  }
  impl_->terminal = newterm(nullptr, stdout, stdin);
  if (impl_->terminal == nullptr) {
    for (int i = 0; i < kStopSignalCount; ++i) {
      sigaction(kStopSignals[i], &impl_->previous[i], nullptr);
    }
    throw std::runtime_error(
        "cannot use this terminal (is TERM set to a known terminal?)");
  }
  set_term(impl_->terminal);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  impl_->setUpColours();
  curs_set(1);
}

CursesBackend::~CursesBackend() {
  endwin();
  delscreen(impl_->terminal);
  for (int i = 0; i < kStopSignalCount; ++i) {
    sigaction(kStopSignals[i], &impl_->previous[i], nullptr);
  }
}

std::optional<std::string> CursesBackend::nextKey(bool wait) {
  Impl& impl = *impl_;
  for (;;) {
    impl.checkSignal();
    impl.waitUntilLargeEnough();
    if (!impl.waiting.empty()) {
      std::string key = impl.waiting.front();
      impl.waiting.pop_front();
      impl.emptyPolls = 0;
      return key;
    }
    if (!wait) {
      // The first empty poll answers at once; a loop of them idles.
      impl.readInput(impl.emptyPolls > 0 ? kIdlePollMs : 0);
      impl.checkSignal();
      if (impl.waiting.empty()) {
        ++impl.emptyPolls;
        return std::nullopt;
      }
      continue;
    }
    impl.readInput(kWaitSliceMs);
  }
}

void CursesBackend::present(const screen::VirtualScreen& screen) {
  Impl& impl = *impl_;
  impl.checkSignal();
  bool changed = impl.redrawNeeded ||
                 screen.version() != impl.shown.version() ||
                 screen.cursorRow != impl.shown.cursorRow ||
                 screen.cursorColumn != impl.shown.cursorColumn ||
                 screen.border != impl.shown.border;
  if (changed) {
    impl.shown = screen;
    impl.redrawNeeded = true;
  }
  impl.waitUntilLargeEnough();
  if (impl.redrawNeeded) impl.draw();
}

void CursesBackend::bell() { beep(); }

base::LocalTime CursesBackend::now() { return base::systemLocalTime(); }

void CursesBackend::pause(int count) {
  using Clock = std::chrono::steady_clock;
  Impl& impl = *impl_;
  if (count <= 0 || impl.options.pauseCountUs <= 0) return;
  auto deadline =
      Clock::now() + std::chrono::microseconds(static_cast<long long>(count) *
                                               impl.options.pauseCountUs);
  for (;;) {
    impl.checkSignal();
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) return;
    if (left.count() < 1000) {
      std::this_thread::sleep_for(left);
      continue;
    }
    // Keys typed meanwhile are read into the waiting keys, so they stay
    // for the next read; a resize is drawn at once.
    impl.readInput(static_cast<int>(
        std::min<long long>(left.count() / 1000, kWaitSliceMs)));
  }
}

}  // namespace terminal
