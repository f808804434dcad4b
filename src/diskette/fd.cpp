/*
 * Closes the descriptor after marking the object empty, so a repeated reset does nothing.
 */
#include "diskette/fd.h"

#include <unistd.h>

namespace diskette {

void Fd::reset() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace diskette
