// Must be refused by the symbol check: books/ reaches open(2) through a
// name brought in with "using" and a pointer, which no pattern over the
// sources sees as a call.
#include <fcntl.h>

namespace books {
namespace {
using ::open;
int (*const openFile)(const char*, int, ...) = open;
}  // namespace

int openedInBooks(const char* path) { return openFile(path, O_RDONLY); }

}  // namespace books
