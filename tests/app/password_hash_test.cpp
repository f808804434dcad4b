/*
 * Exercises the password code from three sides: hashing and verifying, telling a usable hash from
 * a malformed one, and judging a new password. The tests go through `hashPassword`,
 * `verifyPassword`, `looksLikePasswordHash` and `checkNewPassword` alone and share no state, so
 * they can run in any order. The tables pair each input with its outcome, and a trace names the
 * row that failed.
 */
#include "app/password_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::PasswordRefusal;

TEST(PasswordHash, VerifiesOnlyTheExactPassword) {
  std::string hash = *app::hashPassword("12345");
  ASSERT_TRUE(app::looksLikePasswordHash(hash));
  EXPECT_TRUE(hash.starts_with("$argon2id$"));
  EXPECT_EQ(std::string::npos, hash.find("12345"));
  EXPECT_TRUE(app::verifyPassword(hash, "12345"));
  // The wrong guesses are the near misses: nothing, one character short, one too many, a leading
  // blank and a changed last digit. A verifier that trimmed blanks or compared only a prefix would
  // accept one of them.
  for (const char* wrong : {"", "1234", "123456", " 12345", "12346"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(app::verifyPassword(hash, wrong));
  }
  EXPECT_NE(hash, *app::hashPassword("12345"));  // salted
}

TEST(PasswordHash, GarbageHashVerifiesNothing) {
  EXPECT_FALSE(app::verifyPassword("", ""));
  EXPECT_FALSE(app::verifyPassword("12345", "12345"));
  EXPECT_FALSE(app::verifyPassword("$argon2id$v=19$broken", "12345"));
}

// A malformed hash in the settings was accepted at start and then refused
// every password ("Falsches Paßwort" for ever); only what can verify
// counts as a hash.
TEST(PasswordHash, OnlyAHashThatCanVerifyLooksLikeOne) {
  const std::string good =
      "$argon2id$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$"
      "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY";
  EXPECT_TRUE(app::looksLikePasswordHash(good));
  EXPECT_TRUE(app::looksLikePasswordHash(*app::hashPassword("12345")));
  // Each text spoils one part of the good hash: its end cut or lengthened, the last field missing,
  // another version, an empty memory cost, a character outside base64, or another Argon2 variant.
  const std::string bad[] = {
      "$argon2id$garbage",
      good.substr(0, good.size() - 1),
      good.substr(0, good.size() - 10),
      good + "A",
      "$argon2id$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw",
      "$argon2id$v=18$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$"
      "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY",
      "$argon2id$v=19$m=,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$"
      "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY",
      "$argon2id$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3j!$"
      "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY",
      "$argon2d$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$"
      "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(app::looksLikePasswordHash(text));
  }
}

struct NewPasswordCase {
  const char* utf8;
  PasswordRefusal refusal;
  const char* cp437;
};

TEST(NewPassword, FiveTypeableCharactersWithoutBlanksAtTheEnds) {
  // Length counts characters, not bytes: "Mä ßx" is seven bytes of UTF-8 but five characters, and
  // comes out as five bytes of code page 437. " 1234" also has five, so its blank is what refuses
  // it. A refused password leaves `cp437` empty.
  const NewPasswordCase cases[] = {
      {"12345", PasswordRefusal::kAccepted, "12345"},
      {"Mä ßx", PasswordRefusal::kAccepted, "M\x84 \xE1x"},
      {"1234", PasswordRefusal::kNotFiveCharacters, ""},
      {"123456", PasswordRefusal::kNotFiveCharacters, ""},
      {"", PasswordRefusal::kNotFiveCharacters, ""},
      {" 1234", PasswordRefusal::kBlankAtEnd, ""},
      {"1234 ", PasswordRefusal::kBlankAtEnd, ""},
      {"1234€", PasswordRefusal::kNoCodePage437Form, ""},
      {"12\t45", PasswordRefusal::kNoCodePage437Form, ""},
      {"12\xC3"
       "45",
       PasswordRefusal::kNoCodePage437Form, ""},
  };
  for (const NewPasswordCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    app::NewPassword result = app::checkNewPassword(c.utf8);
    EXPECT_EQ(c.refusal, result.refusal);
    EXPECT_EQ(c.cp437, result.cp437);
  }
}

}  // namespace
