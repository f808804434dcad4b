// A reader of DATEV's EXTF booking batch written from DATEV's description
// of the format, not from the writer: it knows the header's 31 fields and
// the 125 columns with their types and lengths itself, and says of a batch
// every way it departs from that description. Tests pass every batch they
// make through it, and sum its bookings as DATEV would book them.
//
// What it checks: the encoding (Windows-1252, no UTF-8, no byte-order
// mark, no control characters, every line ended by CR LF); the header
// (format mark, versions, category, a time made, consultant and client
// numbers, fiscal year start, account length, the period within one fiscal
// year, a description, Festschreibung, currency, chart); the headings; and
// each booking line: 125 fields, each empty or of its column's type and
// length, text in double quotes with quotes doubled, Umsatz positive with
// two decimals after a comma, the Soll/Haben mark, accounts of digits no
// longer than the account length, a BU key of digits, Belegdatum DDMM
// inside the period, Belegfeld 1 of the characters it allows.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace extf {

struct Booking {
  /// The line of the file, from 1.
  int line = 0;
  /// Umsatz in cents, always positive.
  long long cents = 0;
  /// 'S' or 'H', relative to the account.
  char side = 'S';
  long account = 0;
  long counterAccount = 0;
  /// The BU key's digits; empty for none.
  std::string buKey;
  int day = 0;
  int month = 0;
  /// Belegfeld 1, Buchungstext and KOST1 as UTF-8.
  std::string receipt;
  std::string text;
  std::string costCentre;
};

struct Batch {
  /// The header's fields, unquoted, as UTF-8; 1 to 31 by number.
  std::map<int, std::string> header;
  std::vector<Booking> bookings;
  /// Each departure from the description: "line 3, field 11 (Belegfeld
  /// 1): ..."; empty for a sound batch.
  std::vector<std::string> faults;

  long consultant() const;
  long client() const;
  /// YYYYMMDD.
  long dateFrom() const;
  long dateTo() const;
};

/// Reads the batch from its bytes.
Batch read(std::string_view bytes);

/// The faults as one text, a line each, for a test's message.
std::string faultText(const Batch& batch);

}  // namespace extf
