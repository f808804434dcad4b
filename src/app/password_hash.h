// The access password: kept only as a libsodium Argon2id hash string
// (crypto_pwhash_str), checked with crypto_pwhash_str_verify, never
// written, logged or shown in clear. Passwords are hashed in their code
// page 437 form, the form the password prompt reads. Also the rule a new
// password must meet.
#pragma once

#include <string>
#include <string_view>

#include "app/status.h"

namespace app {

/// The password of a fresh installation; the README names it.
inline constexpr std::string_view kDeliveredPassword = "12345";

/// The Argon2id hash string of `password`; kExitFailure when libsodium
/// cannot work (no memory).
Outcome<std::string> hashPassword(std::string_view password);
/// True when `answer` is the password that `hash` was made from.
bool verifyPassword(const std::string& hash, std::string_view answer);
/// True when `text` is a hash string of the form crypto_pwhash_str writes
/// (Argon2id or Argon2i, 16-byte salt, 32-byte hash), which libsodium can
/// read.
bool looksLikePasswordHash(std::string_view text);

enum class PasswordRefusal {
  kAccepted,
  kNotFiveCharacters,
  kBlankAtEnd,
  kNoCodePage437Form,
};

struct NewPassword {
  PasswordRefusal refusal = PasswordRefusal::kAccepted;
  /// The password as code page 437, when accepted.
  std::string cp437;
};

/// A new password typed as UTF-8: exactly five characters, no blank at
/// either end (the prompt drops them, so it could never be typed), and
/// every character typeable at the prompt (a code page 437 form, no
/// control character).
NewPassword checkNewPassword(std::string_view utf8);
/// Why a password was refused, for standard error.
std::string_view refusalText(PasswordRefusal refusal);

}  // namespace app
