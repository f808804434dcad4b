#include "app/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>

#include "base/cp437.h"

namespace app {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string upperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return upper;
}

// The C locale's set is ASCII; its terminal is taken to speak UTF-8, so
// what the program writes there stays as it always was.
bool speaksUtf8(std::string_view charset) {
  const std::string name = upperCase(charset);
  return name.empty() || name == "UTF-8" || name == "UTF8" ||
         name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII";
}

// Converts all of `in` with `converter`, from its initial state; false
// when a byte of `in` has no form in the target set or `in` ends inside a
// character.
bool convert(iconv_t converter, std::string_view in, std::string& out) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // Four bytes a character at most either way, and room for a shift back
  // to the initial state.
  std::string room(in.size() * 4 + 8, '\0');
  char* from = const_cast<char*>(in.data());
  std::size_t fromLeft = in.size();
  char* to = room.data();
  std::size_t toLeft = room.size();
  if (iconv(converter, &from, &fromLeft, &to, &toLeft) ==
          static_cast<std::size_t>(-1) ||
      iconv(converter, nullptr, nullptr, &to, &toLeft) ==
          static_cast<std::size_t>(-1)) {
    return false;
  }
  out.append(room.data(), room.size() - toLeft);
  return true;
}

}  // namespace

std::string localeCharset() { return nl_langinfo(CODESET); }

struct LocaleText::State {
  iconv_t toSet = kNoConverter;
  iconv_t fromSet = kNoConverter;
  ~State() {
    if (toSet != kNoConverter) iconv_close(toSet);
    if (fromSet != kNoConverter) iconv_close(fromSet);
  }
};

LocaleText::LocaleText(std::string_view charset) {
  if (speaksUtf8(charset)) return;
  auto state = std::make_unique<State>();
  const std::string name(charset);
  state->toSet = iconv_open(name.c_str(), "UTF-8");
  state->fromSet = iconv_open("UTF-8", name.c_str());
  if (state->toSet != kNoConverter && state->fromSet != kNoConverter) {
    state_ = std::move(state);
  }
}

LocaleText::~LocaleText() = default;
LocaleText::LocaleText(LocaleText&&) noexcept = default;
LocaleText& LocaleText::operator=(LocaleText&&) noexcept = default;

std::string LocaleText::fromUtf8(std::string_view utf8) const {
  if (passesAsIs()) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t c = base::detail::decodeUtf8(utf8.data(), utf8.size(), i);
    // Every locale's set begins with ASCII.
    if (c == base::detail::kBadUtf8 || c < 0x80) {
      out += utf8[start];
    } else if (!convert(state_->toSet, utf8.substr(start, i - start), out)) {
      out += '?';
    }
  }
  return out;
}

std::optional<std::string> LocaleText::toUtf8(std::string_view typed) const {
  if (passesAsIs()) return std::string(typed);
  std::string out;
  if (!convert(state_->fromSet, typed, out)) return std::nullopt;
  return out;
}

// Passes each write on converted at once, holding back only the bytes of
// a UTF-8 character that has not arrived whole.
class TextInLocale::Buffer : public std::streambuf {
 public:
  Buffer(std::streambuf* target, LocaleText text)
      : target_(target), text_(std::move(text)) {}

  // A character cut short for good goes out as the bytes it had.
  void handOnRest() {
    if (!held_.empty()) put(text_.fromUtf8(held_));
    held_.clear();
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    held_.append(s, static_cast<std::size_t>(n));
    const std::size_t whole = wholeLength(held_);
    const bool passed =
        put(text_.fromUtf8(std::string_view(held_).substr(0, whole)));
    held_.erase(0, whole);
    return passed ? n : 0;
  }

  int sync() override { return target_->pubsync(); }

 private:
  // The length of `text` without a UTF-8 character cut short at its end.
  static std::size_t wholeLength(std::string_view text) {
    const std::size_t n = text.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
      auto b = static_cast<unsigned char>(text[n - back]);
      if ((b & 0xC0) == 0x80) continue;  // a continuation byte
      const std::size_t length = (b & 0xE0) == 0xC0   ? 2
                                 : (b & 0xF0) == 0xE0 ? 3
                                 : (b & 0xF8) == 0xF0 ? 4
                                                      : 1;
      return length > back ? n - back : n;
    }
    return n;
  }

  bool put(const std::string& bytes) {
    const auto size = static_cast<std::streamsize>(bytes.size());
    return target_->sputn(bytes.data(), size) == size;
  }

  std::streambuf* target_;
  LocaleText text_;
  std::string held_;
};

TextInLocale::TextInLocale(std::ostream& out, LocaleText text) : out_(out) {
  if (text.passesAsIs()) return;
  out_.flush();
  own_ = out_.rdbuf();
  buffer_ = std::make_unique<Buffer>(own_, std::move(text));
  const std::ios_base::iostate state = out_.rdstate();
  out_.rdbuf(buffer_.get());
  out_.setstate(state);
}

TextInLocale::~TextInLocale() {
  if (!buffer_) return;
  buffer_->handOnRest();
  const std::ios_base::iostate state = out_.rdstate();
  out_.rdbuf(own_);
  out_.setstate(state);
  out_.flush();
}

}  // namespace app
