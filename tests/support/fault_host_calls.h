// The host's own file calls on a real directory, with every change below
// that directory recorded, so that a test can rebuild what a power cut may
// leave, as LevelDB's fault-injection environment drops what was not yet
// synced. Recorded, each as one step: a write (its offset and bytes), a
// file's fsync, a directory's fsync, a create (an open that makes a new
// name, a mkdir), a rename, a removal and a change of mode. Reads are no
// steps.
//
// A cut after step k keeps the first k steps. For any cut the host builds,
// into a fresh directory, a state a power loss right then may leave under
// one set of rules (PowerLoss), for the program's own readers to look at;
// the real directory stays as the calls left it. What is below the root
// when the host is made counts as on the disk. Changes below the root that
// bypass these calls are not seen: divergence() tells when that happened.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "diskette/host_calls.h"

namespace support {

enum class PowerLoss {
  /// POSIX at its strictest: a file's bytes last from its last fsync after
  /// they were written, a name made, renamed or removed from its
  /// directory's next fsync; else the name is as it was before.
  kStrictPosix,
  /// ext4 with data=ordered, its journal committed right at the cut: every
  /// name made, renamed or removed up to the cut lasts; a file keeps the
  /// bytes it had at its last fsync, or at its last rename when that came
  /// later (the replace-by-rename rule); other writes since are lost.
  kExt4Ordered,
  /// As kExt4Ordered, and the last write that made a file longer and was
  /// not synced since is there in part: its first half.
  kTornAppend,
};

const char* powerLossName(PowerLoss rules);

class FaultHostCalls : public diskette::HostCalls {
 public:
  /// Records the changes below `root`, an existing directory.
  explicit FaultHostCalls(std::filesystem::path root);

  int openAt(int directoryFd, const char* name, int flags,
             mode_t mode) override;
  ssize_t write(int fd, const void* data, std::size_t size) override;
  ssize_t writeAt(int fd, const void* data, std::size_t size,
                  off_t offset) override;
  int syncFile(int fd) override;
  int syncDirectory(int fd) override;
  int changeMode(int fd, mode_t mode) override;
  int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
               const char* to) override;
  int removeAt(int directoryFd, const char* name) override;
  int mkdirAt(int directoryFd, const char* name, mode_t mode) override;

  /// A rename from one directory into another fails with EXDEV and does
  /// nothing, as between two file systems.
  bool renamesStayInTheirDirectory = false;

  const std::filesystem::path& root() const { return root_; }
  /// Steps recorded so far; the cuts are 0 to steps().
  std::size_t steps() const { return steps_.size(); }
  /// Step `step` (1 to steps()) in words, for a message.
  std::string describe(std::size_t step) const;

  /// Notes that the program has now said `what` is done (a booking stored,
  /// "stored" printed).
  void confirm(std::string what);
  /// What the program had said was done at the last moment a power loss
  /// can leave the state of cut `cut`: until the next fsync after it,
  /// nothing more lasts, so a loss then leaves the same disk.
  std::vector<std::string> confirmedFor(std::size_t cut) const;

  /// Writes into `target`, an empty directory, the tree a power loss after
  /// the first `cut` steps may leave under `rules`.
  void materialise(std::size_t cut, PowerLoss rules,
                   const std::filesystem::path& target) const;

  /// Where the recorded tree and the real one differ now (a change that
  /// did not come through these calls), or empty.
  std::string divergence() const;

  // What the record is made of; public for the source's helpers only.
  struct Node {
    bool directory = false;
    unsigned mode = 0;
    std::string data;                    // a file's bytes now
    std::string lasting;                 // a file's bytes a power loss leaves
    std::map<std::string, int> entries;  // a directory's names now
    std::map<std::string, int> lastingEntries;  // as its last fsync left them
  };
  enum class Kind {
    kCreate,
    kMakeDirectory,
    kWrite,
    kTruncate,
    kSyncFile,
    kSyncDirectory,
    kRename,
    kRemove,
    kChangeMode,
  };
  struct Step {
    Kind kind;
    int node = -1;       // what is written, synced, made or changed
    int directory = -1;  // where a name is made, removed or renamed from
    std::string name = {};
    int toDirectory = -1;  // where a rename goes
    std::string toName = {};
    off_t offset = 0;
    std::string bytes = {};
    unsigned mode = 0;
  };

 private:
  struct Place {
    int directory = -1;  // -1: not below the root
    std::string name;
  };
  // The recorded node of an open descriptor or of a path; -1 when it is
  // not below the root.
  int nodeOf(int fd) const;
  int nodeAt(int directoryFd, const std::string& path) const;
  Place placeOf(int directoryFd, const char* name) const;
  // Takes the host's file at `key` as the node the next step makes.
  int newNode(std::pair<dev_t, ino_t> key);
  void record(Step step);
  std::string pathOf(int node) const;
  int addTree(const std::filesystem::path& path);

  std::filesystem::path root_;
  std::vector<Node> initial_;
  // The record applied as it grows: the tree as it is now.
  std::vector<Node> live_;
  std::vector<Step> steps_;
  std::vector<std::string> said_;  // each step in words
  std::vector<std::pair<std::size_t, std::string>> confirmed_;
  std::map<std::pair<dev_t, ino_t>, int> nodes_;
};

/// What a check of one cut found wrong, or empty. `state` is the
/// materialised tree (the root's counterpart), `confirmed` what
/// confirmedFor gives for the cut.
using CutCheck =
    std::function<std::string(const std::filesystem::path& state,
                              const std::vector<std::string>& confirmed)>;

struct Replay {
  /// Cuts tried, 0 to steps(), each under every set of rules asked for.
  std::size_t cuts = 0;
  /// One line for each cut and set of rules whose state `check` refused.
  std::vector<std::string> faults;
};

/// Materialises every cut under each of `rules` into a fresh directory
/// and runs `check` on it.
Replay replayEveryCut(const FaultHostCalls& host,
                      std::initializer_list<PowerLoss> rules,
                      const CutCheck& check);

}  // namespace support
