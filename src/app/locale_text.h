// Text between the program and the user's terminal. Inside the program a
// command-line text is UTF-8 (messages, the tables of the report
// commands); the terminal speaks the character set of the LC_CTYPE locale,
// which may be Latin-1 (a Latin-1 terminal, or one under luit). What the
// program writes for the user to read is turned into that set, and what
// the user types (a password) out of it.
//
// A character the set lacks (a box line, a Greek letter of code page 437
// under Latin-1) is written as "?". UTF-8 passes as it is, and so does
// plain ASCII (the C locale, where the terminal is taken to speak UTF-8,
// as the screens take it): there every byte stays as it is today.
// Exports (csv, ledger, xlsx, DATEV) keep their own encodings and never
// pass through here.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace app {

/// The character set of the process's LC_CTYPE locale as the C library
/// names it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" for C).
std::string localeCharset();

class LocaleText {
 public:
  /// Text in `charset`, named as iconv knows it. A set iconv does not know
  /// is taken for UTF-8.
  explicit LocaleText(std::string_view charset);
  /// Text in the character set of the process's LC_CTYPE locale.
  static LocaleText ofProcess() { return LocaleText(localeCharset()); }
  ~LocaleText();
  LocaleText(LocaleText&&) noexcept;
  LocaleText& operator=(LocaleText&&) noexcept;

  /// True when text passes unchanged both ways (UTF-8, ASCII).
  bool passesAsIs() const { return state_ == nullptr; }
  /// `utf8` in the set, each character the set lacks as "?". A byte that
  /// begins no UTF-8 character is passed on as it is: it came from outside
  /// (a print command's words) and is likely in the set already.
  std::string fromUtf8(std::string_view utf8) const;
  /// `typed` (text in the set) as UTF-8; nullopt when it is no text of the
  /// set. Passed as it is where passesAsIs().
  std::optional<std::string> toUtf8(std::string_view typed) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// While it lives, the UTF-8 text written to `out` reaches the stream's
/// own buffer in the character set of the process's locale; nothing
/// changes where that set passes text as it is. A character split over two
/// writes is converted whole. The stream's state (a failed write) is kept
/// across the change of buffers.
class TextInLocale {
 public:
  explicit TextInLocale(std::ostream& out)
      : TextInLocale(out, LocaleText::ofProcess()) {}
  /// The same for the character set of `text`.
  TextInLocale(std::ostream& out, LocaleText text);
  /// Hands on what is left (a character cut short as it is) and gives the
  /// stream its own buffer again.
  ~TextInLocale();
  TextInLocale(const TextInLocale&) = delete;
  TextInLocale& operator=(const TextInLocale&) = delete;

 private:
  class Buffer;
  std::ostream& out_;
  std::streambuf* own_ = nullptr;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace app
