#include "app/locale_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>

#include "app/password_hash.h"
#include "app/secret_line.h"
#include "base/cp437.h"

namespace {

using namespace base::literals;

struct WrittenCase {
  const char* charset;
  std::string utf8;
  std::string written;
};

TEST(LocaleText, WritesEachCharacterInTheSetOrAsQuestionMark) {
  const WrittenCase cases[] = {
      {"ISO-8859-1", "MÄRZ Büro Maß ½", "M\xC4RZ B\xFCro Ma\xDF \xBD"},
      // Box lines and Greek of code page 437 have no Latin-1 form.
      {"ISO-8859-1", "─α│x", "???x"},
      {"ISO-8859-15", "5 €", "5 \xA4"},
      // Bytes that begin no UTF-8 character came from outside as they are.
      {"ISO-8859-1", "lp: \xC4rger", "lp: \xC4rger"},
      // UTF-8, and the C locale's ASCII, pass every byte unchanged.
      {"UTF-8", "MÄRZ ─α\xFF", "MÄRZ ─α\xFF"},
      {"ANSI_X3.4-1968", "MÄRZ ─α", "MÄRZ ─α"},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ": " + c.utf8);
    EXPECT_EQ(c.written, app::LocaleText(c.charset).fromUtf8(c.utf8));
  }
}

TEST(LocaleText, ReadsTypedTextAsUtf8) {
  EXPECT_EQ("Bär12", app::LocaleText("ISO-8859-1").toUtf8("B\xE4r12"));
  EXPECT_EQ("5 €", app::LocaleText("ISO-8859-15").toUtf8("5 \xA4"));
  // 0xFF is no character of ISO-8859-7.
  EXPECT_EQ(std::nullopt, app::LocaleText("ISO-8859-7").toUtf8("ab\xFF"));
  EXPECT_EQ("B\xE4r", app::LocaleText("UTF-8").toUtf8("B\xE4r"));
  EXPECT_TRUE(app::LocaleText("ANSI_X3.4-1968").passesAsIs());
  EXPECT_FALSE(app::LocaleText("ISO-8859-1").passesAsIs());
}

// What --set-password and the report commands read from a Latin-1
// terminal must be the code page 437 bytes the password screen hashes;
// the UTF-8 reading made "B\xE4r12" a password that never opened.
TEST(LocaleText, LatinOnePasswordTakesTheScreensForm) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  const std::string typed = "B\xE4r12\n";
  ASSERT_EQ(static_cast<ssize_t>(typed.size()),
            ::write(ends[1], typed.data(), typed.size()));
  ::close(ends[1]);
  std::optional<std::string> line =
      app::readSecretText(ends[0], app::LocaleText("ISO-8859-1"), "");
  ::close(ends[0]);
  ASSERT_TRUE(line);
  app::NewPassword password = app::checkNewPassword(*line);
  EXPECT_EQ(app::PasswordRefusal::kAccepted, password.refusal);
  EXPECT_EQ("Bär12"_cp, password.cp437);
}

TEST(TextInLocale, ConvertsWhileItLivesEvenACharacterSplitInTwo) {
  std::ostringstream out;
  {
    app::TextInLocale inLocale(out, app::LocaleText("ISO-8859-1"));
    out << "M\xC3";
    out << "\x84RZ " << 'x' << "\xE2\x94";
    out.flush();
    EXPECT_EQ("M\xC4RZ x", out.str());
  }
  // A character cut short for good goes as it was; then bytes pass again.
  out << "\xC3\x84";
  EXPECT_EQ("M\xC4RZ x\xE2\x94\xC3\x84", out.str());
}

TEST(TextInLocale, KeepsAFailedStreamFailed) {
  std::ostringstream out;
  out.setstate(std::ios_base::badbit);
  {
    app::TextInLocale inLocale(out, app::LocaleText("ISO-8859-1"));
    EXPECT_TRUE(out.bad());
  }
  EXPECT_TRUE(out.bad());
}

}  // namespace
