// The command line's messages in the user's language. The English text in
// the source is the message's id in the "kassabuch" catalogue; where the
// catalogue has no translation (LANG=C, an English locale, a message not
// yet translated) the user reads the English text. The catalogue is bound
// to give UTF-8, as every text inside the program is; what writes to the
// user's terminal turns it into the locale's character set.
//
// The screens' and the reports' German texts are the system's own and
// never pass through here.
//
// A text with parts filled in at run time names them {1} to {9}, so that
// a translation may put them in another order:
//   base::fill(base::tr("cannot read {1}: {2}"), {path, reason})
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace base {

inline constexpr const char* kTextDomain = "kassabuch";

/// `english` in the language of LC_MESSAGES.
inline const char* tr(const char* english) {
  return ::dgettext(kTextDomain, english);
}

/// The form for `count` of a text with a singular and a plural.
inline const char* trPlural(const char* one, const char* many,
                            unsigned long count) {
  return ::dngettext(kTextDomain, one, many, count);
}

/// Marks a text held in a table for the catalogue; the place that shows
/// it passes it through tr().
constexpr const char* trLater(const char* english) { return english; }

/// `pattern` with each {N} (N from 1 to 9) replaced by the Nth of
/// `parts`; a {N} without a part, and any other brace, stays as it is.
std::string fill(std::string_view pattern,
                 std::initializer_list<std::string_view> parts);

}  // namespace base
