/*
 * Plays scripted answers through the booking dialogue and checks what its fields refuse, default
 * to, cut and store. A script is queued first, run() works through it, and booking() and header()
 * read back what was stored. The answers go in the order month, date, receipt, amount, VAT key,
 * VAT amount, E or A, text, assignment, the cost centre for an expenditure, and the J/N
 * confirmation. A refused answer uses up a line without moving on, so the script needs a further
 * one for the same field. keys.mark() names a point in the script whose screen is later found in
 * keys.shots.
 */
#include "entry/entry_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/entry_test_support.h"

namespace {
using namespace base::literals;

class EntryFields : public entrytest::EntryTest {};

// An answer counts only if its number survives the cut to two characters. With 12 centres "12"
// passes, but " 12" reads as 12 and would be kept as " 1", so it is refused; "  3" would be kept
// as two blanks. A leading zero or text behind the number does no harm.
TEST(CentreAnswer, NamesACentreOnlyAsStored) {
  struct Case {
    const char* answer;
    int centres;
    bool names;
  };
  for (Case c :
       {Case{"3", 3, true}, Case{"4", 3, false}, Case{"0", 3, false},
        Case{"abc", 3, false}, Case{"2.5", 3, false}, Case{"03", 3, true},
        Case{" 3", 3, true}, Case{"3 Auto", 3, true}, Case{"12", 12, true},
        // Only the first two characters reach the record.
        Case{" 12", 12, false}, Case{"  3", 3, false}, Case{"3", 0, false}}) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(c.names, entry::isCentreAnswer(c.answer, c.centres));
  }
}

// One script and the booking it must leave behind. The expected strings are padded with blanks to
// their width in the record, so the date "5" is a 5 and seven blanks.
struct FieldCase {
  const char* name;
  // The answers between the month and the closing "E", refused ones included; the test adds those
  // two itself.
  std::vector<std::string> script;
  std::string date;  // the stored 8-byte field
  double amount;
  std::string vatKey;
  // The VAT contained in the amount, rounded to cents: 100 at 10% gives 100 * 10 / 110 = 9.09, and
  // -50 gives -4.55.
  double vatAmount;
  std::string kind;
  std::string allocationKey;
  std::string text;
};

class FieldScripts : public entrytest::EntryTest,
                     public testing::WithParamInterface<FieldCase> {};

TEST_P(FieldScripts, RefusalsAndDefaults) {
  const FieldCase& c = GetParam();
  setCentres({"Büro", "Auto", "Lager"});
  keys.line("3");
  for (const std::string& answer : c.script) keys.line(answer);
  keys.line("E");
  run();
  // A line left over means the dialogue ended before the script did, for instance because an
  // answer meant to be refused was accepted and those behind it moved up a field.
  EXPECT_EQ(0u, keys.keysLeft());
  // Record 1 is the header, so the one booking sits in record 2 and the next free record is 3.
  ASSERT_EQ(3, header().nextRecord);
  books::JournalRecord b = booking(2);
  EXPECT_EQ(c.date, b.date);
  EXPECT_DOUBLE_EQ(c.amount, b.amount);
  EXPECT_EQ(c.vatKey, b.vatKey);
  EXPECT_DOUBLE_EQ(c.vatAmount, b.vatAmount);
  EXPECT_EQ(c.kind, b.kind);
  EXPECT_EQ(c.allocationKey, b.allocationKey);
  EXPECT_EQ(c.text, b.text);
}

// This is 1e39, a well-formed number above the largest value an MBF number can hold, about 1.7e38,
// so the amount field has to refuse it.
const std::string kHuge = "1" + std::string(39, '0');

// Many scripts put refused answers in front of the accepted one: "1.234,56" and kHuge come before
// "12,50", which is stored as 12.5 with 12.5 * 20 / 120 = 2.08 VAT. The two scripts with "N" walk
// the fields twice, and on the second pass Enter keeps what was typed on the first. An expenditure
// changed to a receipt there is no longer asked for its centre, yet its record still carries the
// "2" typed before.
INSTANTIATE_TEST_SUITE_P(
    Scripts, FieldScripts,
    testing::Values(
        FieldCase{"DateOutOfRangeRefused",
                  {"0", "32", "31.12.", "abc", "15.03.1990", "1", "100", "1",
                   "", "E", "Text", "", "J"},
                  "15.03.  ",
                  100,
                  "1",
                  9.09,
                  "E",
                  "  ",
                  "Text           "},
        FieldCase{"EmptyFirstDateStaysEmpty",
                  {"", "1", "100", "1", "", "E", "Text", "", "J"},
                  "        ",
                  100,
                  "1",
                  9.09,
                  "E",
                  "  ",
                  "Text           "},
        FieldCase{
            "AmountZeroOrNoNumberRefused",
            {"5", "1", "0", "", "abc", "12.345", "2", "", "E", "T", "", "J"},
            "5       ",
            12.345,
            "2",
            2.06,
            "E",
            "  ",
            "T              "},
        FieldCase{
            "AmountWithCommaIsItsValue",
            {"5", "1", "1.234,56", kHuge, "12,50", "2", "", "E", "T", "", "J"},
            "5       ",
            12.5,
            "2",
            2.08,
            "E",
            "  ",
            "T              "},
        FieldCase{"NegativeAmountAccepted",
                  {"5", "1", "-50", "1", "", "E", "Storno", "", "J"},
                  "5       ",
                  -50,
                  "1",
                  -4.55,
                  "E",
                  "  ",
                  "Storno         "},
        FieldCase{"VatKeyRefusedUntilOneOfTheFour",
                  {"5", "1", "100", "4", "10", "", "3", "", "E", "T", "", "J"},
                  "5       ",
                  100,
                  "3",
                  24.24,
                  "E",
                  "  ",
                  "T              "},
        FieldCase{
            "KindOnlyUpperCaseEOrA",
            {"5", "1", "100", "0", "", "e", "a", "", "A", "T", "", "1", "J"},
            "5       ",
            100,
            "0",
            0,
            "A",
            "1 ",
            "T              "},
        FieldCase{"EmptyTextAskedAgain",
                  {"5", "1", "100", "0", "", "E", "", "", "Miete", "", "J"},
                  "5       ",
                  100,
                  "0",
                  0,
                  "E",
                  "  ",
                  "Miete          "},
        FieldCase{
            "CentreNotSetUpRefused",
            {"5", "1", "100", "0", "", "A", "T", "", "4", "0", "abc", "3", "J"},
            "5       ",
            100,
            "0",
            0,
            "A",
            "3 ",
            "T              "},
        FieldCase{"LongTextsCutToTheirFields",
                  {"5", "1234567", "100", "0", "", "E", "Zwanzig Zeichen Text",
                   "", "J"},
                  "5       ",
                  100,
                  "0",
                  0,
                  "E",
                  "  ",
                  "Zwanzig Zeichen"},
        FieldCase{"SecondPassKeepsTypedValues",
                  {"5", "1", "100", "2", "", "A", "T",  "", "2", "N",
                   "",  "",  "",    "",  "", "",  "T2", "", "",  "JA"},
                  "5       ",
                  100,
                  "2",
                  16.67,
                  "A",
                  "2 ",
                  "T2             "},
        FieldCase{"ExpenditureTurnedReceiptKeepsItsCentre",
                  {"5", "1", "100", "0", "", "A", "T", "", "2", "N", "", "", "",
                   "", "", "E", "T", "", "J"},
                  "5       ",
                  100,
                  "0",
                  0,
                  "E",
                  "2 ",
                  "T              "}),
    [](const testing::TestParamInfo<FieldCase>& info) {
      // GoogleTest needs these names to be unique and made of letters and digits, without blanks
      // or hyphens.
      return std::string(info.param.name);
    });

// The answer is compared as a whole and by case: "Ja" stores, "jA" and "J " do not. After yes and
// no alike the dialogue goes back to the date, so the closing "E" fits both outcomes.
TEST_F(EntryFields, OnlyTheFiveYesAnswersStore) {
  struct Answer {
    const char* text;
    bool stores;
  };
  for (Answer a :
       {Answer{"J", true}, Answer{"JA", true}, Answer{"Ja", true},
        Answer{"ja", true}, Answer{"j", true}, Answer{"N", false},
        Answer{"", false}, Answer{"jA", false}, Answer{"nein", false},
        Answer{"J ", false}, Answer{"JAA", false}}) {
    SCOPED_TRACE(a.text);
    // A stored booking stays in the month file and a rejected one is offered again, so both are
    // reset to give each answer an empty month and empty fields.
    drive.files.clear();
    state.draft = {};
    lines({"3", "5", "1", "100", "0", "", "E", "T", "", a.text, "E"});
    run();
    EXPECT_EQ(a.stores ? 3 : 2, header().nextRecord);
  }
}

TEST_F(EntryFields, ErrorFrameExplainsEachRefusal) {
  setCentres({"Büro", "Auto"});
  lines({"3", "5", "1", "100", "4"});
  keys.mark("key");
  lines({"1", "", "x"});
  keys.mark("kind");
  lines({"A", "T", "", "3"});
  keys.mark("centre");
  lines({"2"});
  keys.mark("accepted");
  lines({"N", "E"});
  run();
  const std::string frameTop("▌┌──────────────────────────────────────┐▐"_cp);
  // The message takes the 38 columns from 40 on, inside a frame that covers columns 38 to 79 with
  // its borders.
  auto message = [](const screen::VirtualScreen& s) {
    return s.rowText(22).substr(39, 38);
  };
  EXPECT_EQ(frameTop, keys.shots.at("key").rowText(20).substr(37, 42));
  EXPECT_EQ("USt-Satz: 0=USt-frei 1=10% 2=20% 3=32%",
            message(keys.shots.at("key")));
  // The cursor is back on the row of the refused field: 18 for the VAT key, 19 for E/A further
  // down.
  EXPECT_EQ(18, keys.shots.at("key").cursorRow);
  EXPECT_EQ("         Einnahme/Ausgabe (E/A) ",
            message(keys.shots.at("kind")).substr(0, 32));
  EXPECT_EQ(19, keys.shots.at("kind").cursorRow);
  const auto& centre = keys.shots.at("centre");
  EXPECT_EQ("        Stelle nicht angelegt         ", message(centre));
  // The refused key stays in view while it is asked again.
  EXPECT_EQ("Art der Ausgabe    3" + std::string(10, ' '),
            centre.rowText(22).substr(0, 30));
  // The centre is asked in row 22, which is also the row of the message, so prompt and frame have
  // to share it.
  EXPECT_EQ(22, centre.cursorRow);
  EXPECT_EQ(20, centre.cursorColumn);
  // Accepting the key clears the frame area.
  const auto& accepted = keys.shots.at("accepted");
  for (int r = 20; r <= 23; ++r) {
    EXPECT_EQ(std::string(42, ' '), accepted.rowText(r).substr(37, 42)) << r;
  }
  EXPECT_EQ("Art der Ausgabe    2", accepted.rowText(22).substr(0, 20));
}

TEST_F(EntryFields, CentreStoredAsTheOneAccepted) {
  // With 12 cost centres " 12" was accepted as 12 and stored as " 1",
  // charging the expenditure to the wrong cost centre.
  setCentres({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10",
              "c11", "c12"});
  lines({"3", "5", "1", "100", "0", "", "A", "T", "", " 12"});
  keys.mark("refused");
  lines({"12", "J"});
  lines({"", "", "100", "0", "", "A", "T", "", " 7", "J", "E"});
  run();
  EXPECT_EQ("Stelle nicht angelegt",
            keys.shots.at("refused").rowText(22).substr(47, 21));
  EXPECT_EQ("12", booking(2).allocationKey);
  // Typed with its leading blank the 7 still fits the two characters, and it is stored exactly so.
  EXPECT_EQ(" 7", booking(3).allocationKey);
}

// The answers all go to the VAT amount field of a booking of 100 at key 1, and the last one is
// accepted. Enter keeps the computed 9.09 and the key; a typed amount leaves a blank key in the
// record.
struct HandVatCase {
  std::vector<std::string> answers;
  double vat;
  std::string vatKey;
};

// Unlike in the amount field, "abc" is not refused here but taken as 0, while "1.2,3" is refused
// and needs a second answer. Typed amounts are rounded to cents, 12.345 to 12.35.
TEST_F(EntryFields, HandTypedVatAmounts) {
  for (const HandVatCase& c : {
           HandVatCase{{"12.345"}, 12.35, " "},
           HandVatCase{{"12.344"}, 12.34, " "},
           HandVatCase{{"abc"}, 0, " "},
           HandVatCase{{""}, 9.09, "1"},
           HandVatCase{{"1,5"}, 1.5, " "},
           HandVatCase{{"1.2,3", "2"}, 2, " "},
       }) {
    SCOPED_TRACE(c.answers.front());
    drive.files.clear();
    state.draft = {};
    lines({"3", "5", "1", "100", "1"});
    for (const std::string& answer : c.answers) keys.line(answer);
    lines({"E", "T", "", "J", "E"});
    run();
    EXPECT_EQ(0u, keys.keysLeft());
    EXPECT_DOUBLE_EQ(c.vat, booking(2).vatAmount);
    EXPECT_EQ(c.vatKey, booking(2).vatKey);
  }
}

// The hand-typed 7 leaves a blank key behind, so Enter on the next booking's key has nothing to
// repeat and is refused.
TEST_F(EntryFields, HandTypedVatMakesTheNextBookingAskForAKey) {
  lines({"3", "5", "1", "100", "1", "7", "E", "T", "", "J"});
  lines({"", "", "100", ""});
  keys.mark("key refused");
  lines({"2", "", "E", "T", "", "J", "E"});
  run();
  EXPECT_EQ(" ", booking(2).vatKey);
  EXPECT_EQ("2", booking(3).vatKey);
  EXPECT_DOUBLE_EQ(16.67, booking(3).vatAmount);
  EXPECT_EQ("USt-Satz: 0=USt-frei 1=10% 2=20% 3=32%",
            keys.shots.at("key refused").rowText(22).substr(39, 38));
}

TEST_F(EntryFields, VatAmountShownAndTypedOverAtColumnSixty) {
  lines({"3", "5", "1", "100", "1"});
  keys.mark("vat");
  // After the "N", Enter four times leads through date, receipt, amount and key back to the VAT
  // amount, which is now typed by hand.
  lines({"", "E", "T", "", "N", "", "", "", "", "12.5"});
  keys.mark("typed");
  lines({"", "T", "", "N", "E"});
  run();
  const auto& vat = keys.shots.at("vat");
  EXPECT_EQ(" 9.09", vat.rowText(17).substr(59, 5));
  EXPECT_EQ(17, vat.cursorRow);
  EXPECT_EQ(61, vat.cursorColumn);
  // The comparison runs to column 80, so nothing may be left standing behind the typed amount.
  EXPECT_EQ(" 12.5" + std::string(16, ' '),
            keys.shots.at("typed").rowText(17).substr(59));
}

}  // namespace
