#include "app/command_output.h"

#include <errno.h>
#include <unistd.h>

#include <streambuf>
#include <string>

#include "base/translation.h"

namespace app {

// Gathers the bytes and writes them in large pieces; a piece larger than
// the buffer goes straight to the descriptor.
class CommandOutput::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd) { setp(bytes_, bytes_ + sizeof bytes_); }

  Status close() {
    drain();
    if (written_ && fd_ >= 0) {
      if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
      fd_ = -1;
    }
    return error_ == 0 ? Status() : Status::systemError(error_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n <= epptr() - pptr()) {
      traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (!drain() || !writeAll(s, static_cast<std::size_t>(n))) return 0;
    return n;
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  // Writes the gathered bytes; after a failure they are dropped, as
  // everything written later is.
  bool drain() {
    bool whole = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(bytes_, bytes_ + sizeof bytes_);
    return whole;
  }

  bool writeAll(const char* s, std::size_t n) {
    if (n > 0) written_ = true;
    while (error_ == 0 && n > 0) {
      ssize_t done = ::write(fd_, s, n);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) {
        error_ = errno;
        break;
      }
      s += done;
      n -= static_cast<std::size_t>(done);
    }
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  bool written_ = false;
  char bytes_[1 << 16];
};

CommandOutput::CommandOutput(int fd)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(fd)) {
  rdbuf(buffer_.get());
}

CommandOutput::~CommandOutput() { flush(); }

Status CommandOutput::close() {
  Status closed = buffer_->close();
  if (!closed.ok()) setstate(badbit);
  return closed;
}

Status finishOutput(std::ostream& out, std::string_view name) {
  Status finished;
  if (auto* own = dynamic_cast<CommandOutput*>(&out)) {
    finished = own->close();
  } else if (!out.flush()) {
    finished = Status::systemError(EIO);
  }
  if (finished.ok()) return finished;
  return Status::failure(kExitFailure,
                         base::fill(base::tr("cannot write {1}: {2}"),
                                    {name, finished.message()}));
}

int tellWithOutput(std::ostream& out, std::ostream& err, const Status& done) {
  Status written = finishOutput(out, kStandardOutputName);
  if (written.ok()) return tell(err, done);
  // The command's own failure came first; the exit status is the one of
  // the output, which nobody may take for whole.
  static_cast<void>(tell(err, done));
  return tell(err, written);
}

}  // namespace app
