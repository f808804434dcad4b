// Texts as Windows-1252, the character set of a DATEV batch: Latin-1 with
// typographic characters (€ „ “ – …) where Latin-1 has control codes. The
// program's texts are code page 437; what Windows-1252 lacks of them (box
// lines, Greek letters, the PC's graphic forms of control bytes) becomes
// "?" and is handed back, never dropped unseen. Control characters are no
// text for DATEV and have no byte here. Pure: no I/O, nothing thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reports {

/// The Windows-1252 byte of `cp`; nullopt for a control character or one
/// it lacks.
std::optional<std::uint8_t> windows1252Byte(char32_t cp);

/// The code page 437 text as Windows-1252, each character it lacks as "?";
/// `missing` gets those characters appended, as UTF-8.
std::string windows1252Of(std::string_view cp437, std::string& missing);

/// A UTF-8 text of ASCII and Latin-1 letters only (the source's literals)
/// as Windows-1252.
std::string windows1252OfLatin1(std::string_view utf8);

}  // namespace reports
