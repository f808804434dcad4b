#include "app/password_hash.h"

#include <sodium.h>

#include "base/cp437.h"
#include "base/translation.h"

namespace app {

namespace {

// Interactive time cost with less memory than libsodium's interactive
// preset (64 MiB), still above the usual Argon2id minimum of 19 MiB.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = 19u * 1024 * 1024;

bool sodiumReady() { return sodium_init() >= 0; }

// Reads a hash string from its start, one part after the other.
class HashReader {
 public:
  explicit HashReader(std::string_view text) : rest_(text) {}

  bool take(std::string_view part) {
    if (!rest_.starts_with(part)) return false;
    rest_.remove_prefix(part.size());
    return true;
  }
  // One to ten decimal digits.
  bool number() {
    std::size_t digits = 0;
    while (digits < rest_.size() && rest_[digits] >= '0' &&
           rest_[digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > 10) return false;
    rest_.remove_prefix(digits);
    return true;
  }
  // `length` letters of base64 without padding.
  bool base64(std::size_t length) {
    if (rest_.size() < length) return false;
    for (char c : rest_.substr(0, length)) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    (c >= '0' && c <= '9') || c == '+' || c == '/';
      if (!letter) return false;
    }
    rest_.remove_prefix(length);
    return true;
  }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

enum class HashKind { kNone, kArgon2id, kArgon2i };

// Only the form crypto_pwhash_str writes can ever verify:
// $argon2id$v=19$m=M,t=T,p=P$SALT$HASH with a 16-byte salt and a 32-byte
// hash in unpadded base64. Anything else ("$argon2id$garbage", a hash cut
// short) would refuse every password and lock the user out.
HashKind hashFormOf(std::string_view text) {
  constexpr std::size_t kSaltLetters = 22;  // 16 bytes
  constexpr std::size_t kHashLetters = 43;  // 32 bytes
  HashReader read(text);
  const bool id = read.take("$argon2id$");
  if (!id && !read.take("$argon2i$")) return HashKind::kNone;
  bool whole = read.take("v=19$m=") && read.number() && read.take(",t=") &&
               read.number() && read.take(",p=") && read.number() &&
               read.take("$") && read.base64(kSaltLetters) && read.take("$") &&
               read.base64(kHashLetters) && read.atEnd();
  if (!whole) return HashKind::kNone;
  return id ? HashKind::kArgon2id : HashKind::kArgon2i;
}

}  // namespace

Outcome<std::string> hashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (!sodiumReady() || crypto_pwhash_str(out, password.data(), password.size(),
                                          kOpsLimit, kMemLimit) != 0) {
    return Status::failure(kExitFailure, base::tr("cannot hash the password"));
  }
  return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view answer) {
  if (!sodiumReady() || !looksLikePasswordHash(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), answer.data(), answer.size()) ==
         0;
}

bool looksLikePasswordHash(std::string_view text) {
  HashKind kind = hashFormOf(text);
  if (kind == HashKind::kNone) return false;
  // libsodium's own reading has the last word on the costs.
  if (!sodiumReady()) return false;
  const std::string hash(text);
  return (kind == HashKind::kArgon2id
              ? crypto_pwhash_argon2id_str_needs_rehash(hash.c_str(), kOpsLimit,
                                                        kMemLimit)
              : crypto_pwhash_argon2i_str_needs_rehash(hash.c_str(), kOpsLimit,
                                                       kMemLimit)) != -1;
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
      return base::tr("accepted");
    case PasswordRefusal::kNotFiveCharacters:
      return base::tr("the password must be exactly five characters long");
    case PasswordRefusal::kBlankAtEnd:
      return base::tr("the password must not begin or end with a blank");
    case PasswordRefusal::kNoCodePage437Form:
      return base::tr(
          "the password holds a character that cannot be typed at the "
          "password prompt");
  }
  return base::tr("refused");
}

}  // namespace app
