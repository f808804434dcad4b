#include "app/password_hash.h"

#include <sodium.h>

#include "base/cp437.h"

namespace app {

namespace {

// Interactive time cost with less memory than libsodium's interactive
// preset (64 MiB), still above the usual Argon2id minimum of 19 MiB.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = 19u * 1024 * 1024;

bool sodiumReady() { return sodium_init() >= 0; }

}  // namespace

std::string hashPassword(std::string_view password) {
  if (!sodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit,
                        kMemLimit) != 0) {
    return {};
  }
  return out;
}

bool verifyPassword(const std::string& hash, std::string_view answer) {
  if (!sodiumReady() || !looksLikePasswordHash(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), answer.data(), answer.size()) ==
         0;
}

bool looksLikePasswordHash(std::string_view text) {
  return (text.starts_with("$argon2id$") || text.starts_with("$argon2i$")) &&
         text.size() < crypto_pwhash_STRBYTES;
}

NewPassword checkNewPassword(std::string_view utf8) {
  auto cp437 = base::utf8ToCp437(utf8);
  if (!cp437) return {PasswordRefusal::kNoCodePage437Form, {}};
  for (char c : *cp437) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return {PasswordRefusal::kNoCodePage437Form, {}};
  }
  if (cp437->size() != 5) return {PasswordRefusal::kNotFiveCharacters, {}};
  if (cp437->front() == ' ' || cp437->back() == ' ') {
    return {PasswordRefusal::kBlankAtEnd, {}};
  }
  return {PasswordRefusal::kAccepted, *cp437};
}

std::string_view refusalText(PasswordRefusal refusal) {
  switch (refusal) {
    case PasswordRefusal::kAccepted:
      return "accepted";
    case PasswordRefusal::kNotFiveCharacters:
      return "the password must be exactly five characters long";
    case PasswordRefusal::kBlankAtEnd:
      return "the password must not begin or end with a blank";
    case PasswordRefusal::kNoCodePage437Form:
      return "the password holds a character that cannot be typed at the "
             "password prompt";
  }
  return "refused";
}

}  // namespace app
