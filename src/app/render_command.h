// `kassabuch render SPOOLFILE OUTPUT.pdf`: a spool file written by the file
// form of the printer setting, as PDF sheets that look like the paper the
// printer would have fed out (one sheet per 72 lines or form feed, so pages
// that are not 72 lines long drift down the sheets as on the printer).
// Any bytes are accepted; a file without printable text is refused. "-"
// as SPOOLFILE reads standard input, as OUTPUT.pdf writes standard output.
#pragma once

#include <string>
#include <vector>

namespace app {

/// `args` are the words after "render". Messages go to standard error.
/// Returns 0 when OUTPUT.pdf was written, 2 for wrong arguments, 1 when the
/// spool file cannot be read or holds no printable text, or the PDF cannot
/// be made or written; OUTPUT.pdf is then left as it was.
[[nodiscard]] int runRenderCommand(const std::vector<std::string>& args);

}  // namespace app
