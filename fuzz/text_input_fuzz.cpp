// Any bytes as the four ways text comes into the program from outside: a
// settings file, a host directory entry matched against the diskette's
// names, UTF-8 converted to code page 437, and the bytes a terminal
// sends as keys. None may crash or hang, and each keeps its promise:
// settings read back as they are written, a host name never reaches
// outside the drive, every conversion is its own inverse where it
// succeeds, and a key is one code page 437 byte or byte 0 and a scan code.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "base/cp437.h"
#include "diskette/host_names.h"
#include "screen/key_decoder.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void settings(std::string_view text) {
  app::Settings delivered;
  delivered.driveA = "/d/A";
  delivered.printer = "/d/LPT1.prn";
  app::Outcome<app::ParsedSettings> parsed =
      app::parseSettings(text, delivered);
  if (!parsed.ok()) {
    // An error quotes the text without a byte that could steer a terminal.
    for (char c : app::printableText(parsed.status().message())) {
      check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    return;
  }
  // What was read is written so that it reads back the same.
  app::Outcome<app::ParsedSettings> again =
      app::parseSettings(app::settingsText(parsed->settings), delivered);
  check(again.ok() || !parsed->hasPasswordHash);
  if (again.ok()) {
    check(again->settings.driveA == parsed->settings.driveA);
    check(again->settings.printer == parsed->settings.printer);
    check(again->settings.pauseCountUs == parsed->settings.pauseCountUs);
  }
}

void hostNames(std::string_view entry, std::string_view name) {
  std::optional<std::string> diskName = diskette::diskFileName(name);
  if (!diskName) return;
  // A name the drive holds never leads out of its directory.
  check(!diskName->empty() && diskName->front() != '.' &&
        diskName->find('/') == std::string::npos);
  std::string host = diskette::hostSpelling(*diskName);
  check(host.find('/') == std::string::npos && host != "." && host != "..");
  check(diskette::matchHostName(host, *diskName) ==
        diskette::NameMatch::kExact);
  diskette::matchHostName(entry, *diskName);
}

void conversion(std::string_view bytes) {
  // Code page 437 to UTF-8 and back is exact for every byte.
  check(base::utf8ToCp437(base::cp437ToUtf8(bytes)) == std::string(bytes));
  if (std::optional<std::string> cp437 = base::utf8ToCp437(bytes)) {
    // Only the shortest UTF-8 form converts, so the way back is exact
    // (DEL comes back as ⌂, which reads as DEL again).
    check(cp437->size() <= bytes.size());
    std::string back = base::cp437ToUtf8(*cp437);
    check(base::utf8ToCp437(back) == *cp437);
    if (bytes.find('\x7F') == std::string_view::npos) check(back == bytes);
  }
}

void keys(std::string_view bytes) {
  screen::KeyDecoder decoder;
  auto checkKey = [](const screen::DecodedKey &key) {
    if (key.kind != screen::DecodedKey::Kind::kKey) return;
    check(!key.key.empty() && key.key.size() <= 2);
    auto first = static_cast<unsigned char>(key.key[0]);
    if (key.key.size() == 2) {
      check(first == 0);
      return;
    }
    // DEL is Backspace, ⌂ is refused: byte 127 never arrives as a key.
    // (Other control bytes do; line input drops them.)
    check(first != 127);
  };
  for (char c : bytes) checkKey(decoder.feed(static_cast<std::uint8_t>(c)));
  checkKey(decoder.flush());
  checkKey(decoder.flush());
  check(!decoder.escapePending());
}

}  // namespace

// The first byte says where the rest goes, so the fuzzer can steer each
// reader; the host-name reader splits the rest at its first 0xFF byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char *>(data) + 1,
                              size - 1);
  switch (data[0] % 4) {
    case 0:
      settings(rest);
      break;
    case 1: {
      std::size_t split = rest.find('\xFF');
      hostNames(rest.substr(0, split), split == std::string_view::npos
                                           ? std::string_view("A:KURZ")
                                           : rest.substr(split + 1));
      break;
    }
    case 2:
      conversion(rest);
      break;
    default:
      keys(rest);
      break;
  }
  return 0;
}
