#include "terminal/curses_backend.h"

// ncurses calls its opaque terminal type "struct screen", which would clash
// with the namespace of the screen layer; C linkage does not mangle the
// name, so renaming it here changes nothing the library sees.
#define screen ncurses_screen
#include <curses.h>
#undef screen
#include <langinfo.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/cp437.h"
#include "base/local_time.h"
#include "base/translation.h"
#include "terminal/glyphs.h"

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

// The rest of an escape sequence follows at once; an ESC still alone after
// this long was the Escape key, and a sequence still without its final
// byte was cut short. (Curses has already waited its own escape delay
// before it hands over the ESC.)
constexpr int kEscapeWaitMs = 50;

// The number pad's letters after ESC O. Curses knows some of them from
// terminfo under names that do not say which key they are (vt100 calls
// ESC O q the upper left key), so they are taken away from curses and
// reach the key decoder as bytes.
constexpr std::string_view kPadLetters = "pqrstuvwxyMkmjonl";

using namespace base::literals;

constexpr std::string_view kTooSmallNotice[] = {
    "Das Fenster ist zu klein: das Kassabuch braucht 80 x 25 Zeichen."_cp,
    "Bitte das Fenster vergrößern; es geht dann von selbst weiter."_cp,
    "(Terminal too small: 80 x 25 needed.)"_cp,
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

bool isLinuxConsole(const char* term) {
  if (term == nullptr) return false;
  std::string_view name = term;
  return name == "linux" || name.starts_with("linux-");
}

// The characters the font of the Linux console on `fd` has, or an empty
// set when `fd` is no console (a pseudo-terminal, a remote login) or the
// kernel will not tell.
std::unordered_set<char32_t> consoleFontCharacters(int fd) {
  std::vector<unipair> entries(1024);
  for (int attempt = 0; attempt < 2; ++attempt) {
    unimapdesc map = {};
    map.entry_ct = static_cast<unsigned short>(entries.size());
    map.entries = entries.data();
    if (ioctl(fd, GIO_UNIMAP, &map) == 0) {
      std::unordered_set<char32_t> characters;
      for (unsigned i = 0; i < map.entry_ct && i < entries.size(); ++i) {
        characters.insert(entries[i].unicode);
      }
      return characters;
    }
    // Too small a table: the kernel says how many entries there are.
    if (errno != ENOMEM || map.entry_ct <= entries.size()) break;
    entries.resize(map.entry_ct);
  }
  return {};
}

// The convention of programs that colour by default: a NO_COLOR that is
// set and not empty asks for none, whatever the terminal could show.
bool colourDeclined() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

bool localeIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

bool inLocaleCharset(char32_t c) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state = {};
  return std::wcrtomb(bytes, static_cast<wchar_t>(c), &state) !=
         static_cast<std::size_t>(-1);
}

}  // namespace

struct CursesBackend::Impl {
  CursesOptions options;
  SCREEN* terminal = nullptr;
  struct sigaction previous[kStopSignalCount] = {};
  bool sixteenColours = false;
  bool coloured = false;

  bool utf8 = true;
  std::mbstate_t inputState = {};
  std::array<Glyph, 256> glyphs;

  screen::KeyDecoder decoder;
  std::deque<std::string> waiting;
  int emptyPolls = 0;

  // What was last shown, so a resize can draw it again.
  screen::VirtualScreen shown;
  bool redrawNeeded = true;
  bool noticeShown = false;

  static bool tooSmall() {
    return LINES < screen::kScreenRows || COLS < screen::kScreenColumns;
  }

  void chooseGlyphs(const char* term) {
    utf8 = localeIsUtf8();
    ShowsCharacter shows = [this](char32_t c) {
      return utf8 || inLocaleCharset(c);
    };
    if (isLinuxConsole(term)) {
      auto font = std::make_shared<std::unordered_set<char32_t>>(
          consoleFontCharacters(STDOUT_FILENO));
      ShowsCharacter inCharset = shows;
      shows = [inCharset, font](char32_t c) {
        if (!inCharset(c)) return false;
        return font->empty() ? inDebianConsoleFonts(c) : font->contains(c);
      };
    }
    glyphs = terminal::chooseGlyphs(shows);
  }

  // Pairs are made as colours are first used, so a terminal with 64 pairs
  // (8 colours) shows the handful the screens use.
  short pairFor(screen::Color colour) const {
    if (!coloured) return 0;
    int foreground = colour.plainForeground();
    short fg = kCursesColour[foreground & 7];
    if (sixteenColours && foreground >= 8) fg = static_cast<short>(fg + 8);
    int pair = alloc_pair(fg, kCursesColour[colour.background & 7]);
    return pair > 0 ? static_cast<short>(pair) : 0;
  }

  // Without colours (none on the terminal, or declined) the bright half
  // of the palette is bold and colour cells are reversed.
  void setUpColours() {
    if (colourDeclined()) return;
    if (!has_colors() || start_color() == ERR) return;
    coloured = COLORS >= 8 && COLOR_PAIRS > 1;
    sixteenColours = COLORS >= 16;
  }

  void drawCell(int row, int column, const screen::Cell& cell) {
    const screen::Color colour = cell.color;
    attr_t attributes = A_NORMAL;
    if (colour.blinks()) attributes |= A_BLINK;
    // Where only 8 colours exist, bold gives the bright half of the
    // palette, as it does on every such terminal.
    if (!sixteenColours && colour.plainForeground() >= 8) {
      attributes |= A_BOLD;
    }
    wchar_t text[CCHARW_MAX + 1] = {L' ', 0};
    // Hidden text (black on black) goes out as blanks.
    bool hidden = colour.plainForeground() == colour.background;
    const Glyph& glyph = glyphs[hidden ? ' ' : cell.character];
    switch (glyph.kind) {
      case Glyph::Kind::kCharacter:
        text[0] = static_cast<wchar_t>(glyph.character);
        break;
      case Glyph::Kind::kLine: {
        attr_t lineAttributes = 0;
        short unusedPair = 0;
        getcchar(NCURSES_WACS(glyph.acsLetter), text, &lineAttributes,
                 &unusedPair, nullptr);
        attributes |= lineAttributes & A_ALTCHARSET;
        break;
      }
      case Glyph::Kind::kColourCell:
        attributes |= A_REVERSE;
        break;
    }
    cchar_t out;
    setcchar(&out, text, attributes, pairFor(colour), nullptr);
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
    for (std::string_view line : kTooSmallNotice) {
      if (row >= LINES) break;
      for (int column = 0;
           column < COLS && column < static_cast<int>(line.size()); ++column) {
        drawCell(row + 1, column + 1,
                 screen::Cell{static_cast<std::uint8_t>(line[column]), {}});
      }
      ++row;
    }
    move(std::min(row, LINES - 1), 0);
    refresh();
    noticeShown = true;
    redrawNeeded = true;
  }

  void file(const screen::DecodedKey& key) {
    if (key.kind == screen::DecodedKey::Kind::kRefused || key.afterBroken)
      beep();
    if (key.kind == screen::DecodedKey::Kind::kKey) waiting.push_back(key.key);
  }

  // A byte of a character set other than UTF-8, decoded by the C library.
  void takeCharsetByte(std::uint8_t byte) {
    char c = static_cast<char>(byte);
    wchar_t wide = 0;
    std::size_t used = std::mbrtowc(&wide, &c, 1, &inputState);
    if (used == static_cast<std::size_t>(-2)) return;  // more to come
    if (used == static_cast<std::size_t>(-1)) {
      inputState = {};
      beep();
      return;
    }
    file(decoder.character(static_cast<char32_t>(wide)));
  }

  void take(int code) {
    if (code == KEY_RESIZE) {
      redrawNeeded = true;
      draw();
      return;
    }
    if (code == KEY_ENTER) {
      file(decoder.feed('\r'));
    } else if (code == KEY_BACKSPACE) {
      file(decoder.feed('\b'));
    } else if (code >= KEY_MIN) {
      auto special = specialKeyOf(code);
      if (special) file(decoder.special(*special));
      // else a key the program has no use for
    } else if (utf8) {
      file(decoder.feed(static_cast<std::uint8_t>(code)));
    } else {
      takeCharsetByte(static_cast<std::uint8_t>(code));
    }
  }

  // Waits up to `ms` for one input event and files it: a key goes to the
  // waiting keys, a resize redraws. An escape sequence is read to its end.
  void readInput(int ms) {
    timeout(ms);
    int code = getch();
    if (code == ERR) return;
    take(code);
    while (decoder.escapePending()) {
      timeout(kEscapeWaitMs);
      code = getch();
      if (code == ERR) {
        file(decoder.flush());
        return;
      }
      take(code);
    }
  }

  void waitUntilLargeEnough() {
    while (tooSmall()) {
      throwIfStopRequested();
      if (!noticeShown) showNotice();
      readInput(kWaitSliceMs);
    }
    if (redrawNeeded) draw();
  }
};

void throwIfStopRequested() {
  if (stopSignal != 0) throw TerminalSignal(stopSignal);
}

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
    throw std::runtime_error(base::tr(
        "cannot use this terminal (is TERM set to a known terminal?)"));
  }
  set_term(impl_->terminal);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  for (char letter : kPadLetters) {
    const char sequence[] = {'\x1b', 'O', letter, '\0'};
    define_key(sequence, 0);
  }
  impl_->setUpColours();
  impl_->chooseGlyphs(std::getenv("TERM"));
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
    throwIfStopRequested();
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
      throwIfStopRequested();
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
  throwIfStopRequested();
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
    throwIfStopRequested();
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
