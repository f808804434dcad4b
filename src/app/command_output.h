// Standard output as the commands write it. std::cout forgets why a write
// failed, and what it still holds is written only at the exit, where a
// full disk or a closed descriptor is noticed by nobody: `export > x.csv`
// on a full disk would end with exit status 0 and half a file. A
// CommandOutput keeps the errno of the first write that failed and writes
// nothing after it; close() hands on the rest, closes the descriptor
// (some file systems report a failed write only then) and says whether
// every byte arrived. A command's output is finished before the command
// says it is done.
#pragma once

#include <memory>
#include <ostream>
#include <string_view>

#include "app/status.h"

namespace app {

inline constexpr std::string_view kStandardOutputName = "standard output";

class CommandOutput : public std::ostream {
 public:
  /// Writes into `fd` (standard output for a command), which close()
  /// closes; the descriptor stays open until then.
  explicit CommandOutput(int fd);
  /// Hands on what is left, as close() would, but closes nothing.
  ~CommandOutput() override;
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  /// Hands on the rest and closes the descriptor, when anything was
  /// written to it (a descriptor the command never wrote to has nothing
  /// to say, and may not even be open). A Status::systemError with the
  /// first errno met since the output was made; nothing is written after
  /// it.
  Status close();

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

/// Done when everything written to `out` arrived: a CommandOutput is
/// closed, any other stream flushed. Otherwise kExitFailure, "cannot write
/// NAME: REASON", the reason the system gave ("No space left on device");
/// a stream that keeps no reason gives that of EIO.
Status finishOutput(std::ostream& out, std::string_view name);

/// How a command that wrote to `out` ends: `done`, told on `err`, when
/// its output arrived whole; otherwise the failure of finishOutput, told
/// after `done`'s own message. Returns the exit status.
[[nodiscard]] int tellWithOutput(std::ostream& out, std::ostream& err,
                                 const Status& done);

}  // namespace app
