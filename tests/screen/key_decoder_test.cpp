/*
 * Feeds a KeyDecoder single bytes, code points or named special keys and checks the code page 437
 * keys that come out. The decoder keeps its state between calls: it answers kPending while a UTF-8
 * character or an escape sequence is incomplete, then kKey or kRefused. When the terminal falls
 * silent, flush() settles whatever is still waiting. A key that cuts a sequence short comes back
 * with afterBroken set, so a single call can stand for both a bell and a key.
 */
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using screen::DecodedKey;
using screen::KeyDecoder;
using screen::SpecialKey;
using Kind = DecodedKey::Kind;

// What the operator ends up with after typing `bytes`: the keys in order
// and the number of bells.
struct Typed {
  // Strings and not single characters, because a key without a character is two bytes long: zero
  // and a scan code.
  std::vector<std::string> keys;
  int bells = 0;

  // Adds to what is already noted and goes on from the decoder's present state, which lets a
  // caller hand over the rest of a sequence whose beginning was fed separately.
  void type(KeyDecoder& decoder, const std::string& bytes) {
    for (char c : bytes) {
      DecodedKey key = decoder.feed(static_cast<std::uint8_t>(c));
      // Both tests are needed for one result: in C3 followed by "a", the "a" comes back as a key
      // with afterBroken set, so it rings the bell and is kept as well.
      if (key.kind == Kind::kRefused || key.afterBroken) ++bells;
      if (key.kind == Kind::kKey) keys.push_back(key.key);
    }
  }
};

// Starts with a fresh decoder and does not flush at the end, so a sequence left incomplete would
// show up as neither key nor bell.
Typed typeBytes(const std::string& bytes) {
  KeyDecoder decoder;
  Typed typed;
  typed.type(decoder, bytes);
  return typed;
}

// The bytes are a std::string because one case consists of a single zero byte, which a plain C
// string could not carry.
struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
  int bells;
};

class KeyDecoderBytes : public testing::TestWithParam<ByteCase> {};

// Keys and bells are checked together: a refused sequence must type nothing and still be heard,
// once for the whole sequence and not once per byte.
TEST_P(KeyDecoderBytes, GivesCodePage437KeysOrTheBell) {
  const ByteCase& c = GetParam();
  Typed typed = typeBytes(c.bytes);
  EXPECT_EQ(c.keys, typed.keys);
  EXPECT_EQ(c.bells, typed.bells);
}

// Literals such as "\xC3" "a" are split because a hex escape swallows the hex digits after it. A
// byte that breaks a sequence is not lost: in E2 C3 A4 the C3 breaks the first character and
// starts ä, giving 84 and one bell. ESC O q is the pad's 1, but ESC after ESC makes the first one
// the Escape key. In the case with three CSI sequences each rings once and only the "." after them
// is typed.
INSTANTIATE_TEST_SUITE_P(
    Typing, KeyDecoderBytes,
    testing::Values(
        ByteCase{"Ascii", "a7*", {"a", "7", "*"}, 0},
        ByteCase{"Umlauts",
                 "\xC3\xA4\xC3\x96\xC3\x9C\xC3\x9F",  // ä Ö Ü ß
                 {"\x84", "\x99", "\x9A", "\xE1"},
                 0},
        ByteCase{"CarriageReturnIsEnter", "\r", {"\r"}, 0},
        ByteCase{"LineFeedIsEnter", "\n", {"\r"}, 0},
        ByteCase{"DelIsBackspace", "\x7F", {"\b"}, 0},
        ByteCase{"ThreeByteBoxCharacter", "\xE2\x95\x90", {"\xCD"}, 0},  // ═
        ByteCase{"EuroSignHasNoForm", "\xE2\x82\xAC", {}, 1},
        ByteCase{"EmojiHasNoForm", "\xF0\x9F\x98\x80x", {"x"}, 1},
        ByteCase{"OverlongSlashRefused", "\xC0\xAF", {}, 1},
        ByteCase{"LoneContinuationByte", "\x80", {}, 1},
        ByteCase{"BrokenSequenceKeepsNextKey",
                 "\xC3"
                 "a",
                 {"a"},
                 1},
        ByteCase{"BrokenSequenceThenUmlaut", "\xE2\xC3\xA4", {"\x84"}, 1},
        ByteCase{"ByteZeroAloneRefused", std::string(1, '\0'), {}, 1},
        ByteCase{"ControlCharacterCodePointRefused", "\xC2\x85", {}, 1},
        // ⌂ shows byte 127 on the screen; typed, it would be a DEL.
        ByteCase{"HouseSignRefused", "\xE2\x8C\x82", {}, 1},
        // The number pad in application keypad mode.
        ByteCase{"PadDigits",
                 "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
                 {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
                 0},
        ByteCase{"PadEnterIsEnter", "\x1bOM", {"\r"}, 0},
        ByteCase{"PadOperators",
                 "\x1bOk\x1bOm\x1bOj\x1bOo",
                 {"+", "-", "*", "/"},
                 0},
        ByteCase{"PadDecimalKeySendsPointOrComma",
                 "1\x1bOn5\x1bOl",
                 {"1", ".", "5", ","},
                 0},
        ByteCase{"CursorAndFunctionKeysOfTheSameFamily",
                 "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF\x1bOP\x1bOS",
                 {{'\0', 72},
                  {'\0', 80},
                  {'\0', 77},
                  {'\0', 75},
                  {'\0', 71},
                  {'\0', 79},
                  {'\0', 59},
                  {'\0', 62}},
                 0},
        ByteCase{"UnknownPadLetterRefused", "\x1bOZ7", {"7"}, 1},
        ByteCase{"EscapeCutsPadSequenceShort", "\x1bO\x1bOq", {"1"}, 1},
        ByteCase{"AltAndLetterGivesTheLetter",
                 "\x1b"
                 "b",
                 {"b"},
                 0},
        ByteCase{"EscapeBreaksUtf8AndStartsASequence", "\xC3\x1bOq", {"1"}, 1},
        // Unknown sequences came in as the text after their ESC: a booking
        // text was stored as "Kasse[25~".
        ByteCase{"UnknownCsiTypesNothing",
                 "Kasse\x1b[25~",
                 {"K", "a", "s", "s", "e"},
                 1},
        ByteCase{
            "PadFiveWithoutNumLockTypesNothing", "a\x1b[Eb", {"a", "b"}, 1},
        ByteCase{"CsiWithParametersAndIntermediates",
                 "\x1b[G\x1b[1;5A\x1b[?2 q.",
                 {"."},
                 3},
        ByteCase{"OverlongCsiIsOneSequence",
                 "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;3~x",
                 {"x"},
                 1},
        ByteCase{"Ss3WithParameterTypesNothing", "\x1bO2Px", {"x"}, 1},
        ByteCase{"KnownCsiKeys",
                 "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[Z\x1b[1~\x1b[2~"
                 "\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[11~\x1b[15~\x1b[21~"
                 "\x1b[24~",
                 {{'\0', 72},
                  {'\0', 80},
                  {'\0', 77},
                  {'\0', 75},
                  {'\0', 71},
                  {'\0', 79},
                  {'\0', 15},
                  {'\0', 71},
                  {'\0', 82},
                  {'\0', 83},
                  {'\0', 79},
                  {'\0', 73},
                  {'\0', 81},
                  {'\0', 59},
                  {'\0', 63},
                  {'\0', 68},
                  {'\0', '\x86'}},
                 0},
        ByteCase{"LinuxConsoleFunctionKeys",
                 "\x1b[[A\x1b[[E\x1b[[Z",
                 {{'\0', 59}, {'\0', 63}},
                 1},
        ByteCase{"EscapeTwiceIsTheEscapeKeyThenASequence",
                 "\x1b\x1bOq\x1b\x1b[25~",
                 {"\x1b", "1", "\x1b"},
                 1},
        ByteCase{"EscapeCutsCsiShort", "\x1b[2\x1b[A", {{'\0', 72}}, 1},
        ByteCase{"EnterCutsCsiShortAndCounts", "\x1b[25\rx", {"\r", "x"}, 1},
        ByteCase{"UmlautCutsCsiShortAndCounts", "\x1b[2\xC3\xA4", {"\x84"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// However a terminal splits a sequence over its reads, the back end goes
// on reading while an escape is pending, and the whole sequence gives what
// it gives in one piece.
TEST(KeyDecoder, SplitSequenceWaitsForItsFinalByte) {
  // Holds both sequences that give a key and ones that are refused, since either kind has to
  // survive being split.
  const std::string sequences[] = {"\x1b[25~",  "\x1b[E",   "\x1b[G",
                                   "\x1b[1;5A", "\x1bO2P",  "\x1bOq",
                                   "\x1b[A",    "\x1b[24~", "\x1b[[B"};
  for (const std::string& sequence : sequences) {
    // The "x" behind the sequence shows that the decoder is back at its start: bytes left over
    // would swallow it or change it.
    Typed whole = typeBytes(sequence + "x");
    // The cut runs from 1 to one below the length, so both parts have at least one byte and the
    // final byte always falls in the second.
    for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
      // Leaves out the first character, the ESC, which would upset the terminal that prints a
      // failure.
      SCOPED_TRACE(sequence.substr(1) + " cut at " + std::to_string(cut));
      KeyDecoder decoder;
      Typed typed;
      for (std::size_t i = 0; i < cut; ++i) {
        // No byte before the cut may be settled early. For ESC [ 2 5 ~ cut at 3, the ESC, [ and 2
        // all wait; then 5 and ~ complete one refused sequence and "x" is typed.
        EXPECT_EQ(Kind::kPending,
                  decoder.feed(static_cast<std::uint8_t>(sequence[i])).kind);
      }
      EXPECT_TRUE(decoder.escapePending());
      typed.type(decoder, sequence.substr(cut) + "x");
      EXPECT_EQ(whole.keys, typed.keys);
      EXPECT_EQ(whole.bells, typed.bells);
    }
  }
}

// pending() also covers a half-typed UTF-8 character, not just an escape: C3 waits for its second
// byte, and A4 completes ä as 84.
TEST(KeyDecoder, HalfTypedCharacterWaits) {
  KeyDecoder decoder;
  EXPECT_EQ(Kind::kPending, decoder.feed(0xC3).kind);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ("\x84", decoder.feed(0xA4).key);
  EXPECT_FALSE(decoder.pending());
}

struct SpecialCase {
  SpecialKey key;
  int scanCode;
};

TEST(KeyDecoder, KeysWithoutCharacterGiveByteZeroAndPcScanCode) {
  const SpecialCase cases[] = {
      {SpecialKey::kUp, 72},     {SpecialKey::kDown, 80},
      {SpecialKey::kLeft, 75},   {SpecialKey::kRight, 77},
      {SpecialKey::kHome, 71},   {SpecialKey::kEnd, 79},
      {SpecialKey::kPageUp, 73}, {SpecialKey::kPageDown, 81},
      {SpecialKey::kInsert, 82}, {SpecialKey::kDelete, 83},
      {SpecialKey::kF1, 59},     {SpecialKey::kF10, 68},
      {SpecialKey::kF11, 133},   {SpecialKey::kF12, 134},
  };
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(c.scanCode);
    KeyDecoder decoder;
    DecodedKey key = decoder.special(c.key);
    EXPECT_EQ(Kind::kKey, key.kind);
    // The cast is needed because a braced list of characters refuses an int variable. The list
    // also keeps the leading zero byte, which a C string would end at.
    EXPECT_EQ(std::string({'\0', static_cast<char>(c.scanCode)}), key.key);
  }
}

TEST(KeyDecoder, LoneEscapeIsTheEscapeKeyOnceTheTerminalIsSilent) {
  KeyDecoder decoder;
  // A lone ESC may be the Escape key or the start of a sequence, and the byte itself cannot tell.
  // It waits until another byte or flush() decides.
  EXPECT_EQ(Kind::kPending, decoder.feed(27).kind);
  EXPECT_TRUE(decoder.escapePending());
  EXPECT_EQ("\x1b", decoder.flush().key);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(Kind::kPending, decoder.flush().kind);  // nothing waits

  // A sequence the terminal left unfinished is refused; what is typed
  // next counts as itself.
  for (std::string start : {"\x1bO", "\x1b[", "\x1b[25", "\x1b[[", "\x1b[1;"}) {
    SCOPED_TRACE(start.substr(1));
    for (char c : start) decoder.feed(static_cast<std::uint8_t>(c));
    // Once anything follows the ESC, flush() no longer gives the Escape key but refuses the whole
    // beginning.
    EXPECT_EQ(Kind::kRefused, decoder.flush().kind);
    EXPECT_FALSE(decoder.pending());
    // "q" would be the pad's 1 after ESC O, so this also proves that the flush forgot the
    // beginning.
    EXPECT_EQ("q", decoder.feed('q').key);
  }
}

TEST(KeyDecoder, CharactersFromAnotherCharacterSet) {
  struct Case {
    char32_t codePoint;
    Kind kind;
    std::string key;
  };
  const Case cases[] = {
      {U'\u00E4', Kind::kKey, "\x84"},  // ä from ISO 8859-1's 0xE4
      {U'\u00DF', Kind::kKey, "\xE1"},  // ß
      {U'\u00A7', Kind::kRefused, ""},  // § has no code page 437 form
      {U'\u0085', Kind::kRefused, ""},  // a control character
      {U'a', Kind::kKey, "a"},         {U'\r', Kind::kKey, "\r"},
      {U'\x7f', Kind::kKey, "\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.codePoint));
    KeyDecoder decoder;
    // character() takes a whole code point, so E4 is ä at once, where feed() would treat the same
    // value as a UTF-8 byte. Carriage return and DEL are still turned into Enter and Backspace.
    DecodedKey key = decoder.character(c.codePoint);
    EXPECT_EQ(c.kind, key.kind);
    EXPECT_EQ(c.key, key.key);
  }
  KeyDecoder decoder;  // ESC and the pad's letters come as characters too
  // ESC O u is the pad's 5 in the byte tests. Given as characters it must be complete after the
  // third, with nothing left waiting.
  for (char32_t c : {U'\x1b', U'O', U'u'}) decoder.character(c);
  EXPECT_FALSE(decoder.pending());
  decoder.character(U'\x1b');
  EXPECT_EQ("\x84", decoder.character(U'\u00E4').key);  // Alt and ä
  for (char32_t c : {U'\x1b', U'[', U'2', U'5'}) {
    EXPECT_EQ(Kind::kPending, decoder.character(c).kind);
  }
  EXPECT_EQ(Kind::kRefused, decoder.character(U'~').kind);  // F13
  for (char32_t c : {U'\x1b', U'['}) decoder.character(c);
  // One result carries both facts: the ä is typed, and afterBroken tells that the CSI before it
  // was lost.
  DecodedKey broken = decoder.character(U'\u00E4');  // cuts the CSI short
  EXPECT_EQ("\x84", broken.key);
  EXPECT_TRUE(broken.afterBroken);
}

// A special key arrives beside the byte stream and must clear what is half typed. Without that,
// the "q" after ESC O would complete a pad sequence and come out as "1".
TEST(KeyDecoder, CursorKeyDropsHalfTypedCharacter) {
  KeyDecoder decoder;
  decoder.feed(0xC3);
  decoder.special(SpecialKey::kUp);
  EXPECT_EQ("a", decoder.feed('a').key);
  decoder.feed(27);
  decoder.feed('O');
  decoder.special(SpecialKey::kUp);
  EXPECT_EQ("q", decoder.feed('q').key);
}

}  // namespace
