// Where both print dialogues ask their questions: first whether the printer
// is on, then, after the month prompt, the number of the first page. Rows
// and columns count from 1.
#pragma once

namespace printouts {

inline constexpr int kQuestionColumn = 28;
inline constexpr int kPrinterQuestionRow = 9;
inline constexpr int kFirstPageQuestionRow = 11;

}  // namespace printouts
