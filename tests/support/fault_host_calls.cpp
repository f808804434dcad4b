/*
 * Passes file calls through to the host and keeps a list of the changes they make below a root
 * directory, then rebuilds from that list what a power loss could leave. The constructor reads the
 * existing tree into numbered nodes; each overridden call runs the real operation first and, if it
 * succeeded on a known node, hands a step to record, which applies it to the live tree.
 * materialise replays a prefix of the same steps through the same apply, starting from the initial
 * tree, and writes out the lasting half of each node. replayEveryCut does so for every prefix and
 * passes each result to a check.
 */
#include "support/fault_host_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>

#include "support/temp_directory.h"

namespace support {
namespace {
namespace fs = std::filesystem;
using Kind = FaultHostCalls::Kind;
using Node = FaultHostCalls::Node;
using Step = FaultHostCalls::Step;

// Permission, set-ID and sticky bits. st_mode also carries the file type, which has to be masked
// off before modes are stored or compared.
constexpr unsigned kModeBits = 07777;
// Deeper than any tree a test makes: a directory that a strict cut leaves
// in two places at once cannot make the walk endless.
constexpr int kDeepest = 64;

// Device and inode together identify a file whatever its path, so a descriptor and a name lead to
// the same node, and a rename does not change it.
std::pair<dev_t, ino_t> keyOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// A file that cannot be opened gives an empty string, not an error.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The last write that made a file longer, while nothing has put it on the
// disk since.
struct Append {
  int node;
  off_t offset;
  std::string bytes;
};

// Overwrites in place and grows the data when needed, filling a gap with zero bytes as the host
// does. With data "abc", offset 5 and bytes "xy" the size becomes 7, bytes 3 and 4 being zero.
void putBytes(std::string& data, off_t offset, std::string_view bytes) {
  auto at = static_cast<std::size_t>(offset);
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size(), '\0');
  data.replace(at, bytes.size(), bytes);
}

// Applies `step` to the tree `nodes`, as a power loss under `rules` sees
// it; `append` follows the last append not yet on the disk.
void apply(std::vector<Node>& nodes, const Step& step, PowerLoss rules,
           std::optional<Append>& append) {
  // Forgets the pending append only if it belongs to this node; a sync of another file leaves it
  // pending.
  auto flushed = [&append](int node) {
    if (append && append->node == node) append.reset();
  };
  switch (step.kind) {
    case Kind::kCreate:
    case Kind::kMakeDirectory: {
      // A replay starts from the initial tree, which has no slot yet for nodes made later, so the
      // vector grows to fit the step's number.
      if (nodes.size() <= static_cast<std::size_t>(step.node)) {
        nodes.resize(static_cast<std::size_t>(step.node) + 1);
      }
      Node made;
      made.directory = step.kind == Kind::kMakeDirectory;
      made.mode = step.mode;
      nodes[step.node] = made;
      // Only the current names change here. Under strict rules the new name stays out of the
      // written tree until its directory is synced.
      nodes[step.directory].entries[step.name] = step.node;
      break;
    }
    case Kind::kWrite: {
      std::string& data = nodes[step.node].data;
      // Compared before putBytes, which would already have grown the data. With 10 bytes present,
      // 4 bytes at offset 8 end at 12 and count as an append; at offset 6 they end at 10 and do
      // not.
      if (static_cast<std::size_t>(step.offset) + step.bytes.size() >
          data.size()) {
        append = Append{step.node, step.offset, step.bytes};
      }
      putBytes(data, step.offset, step.bytes);
      break;
    }
    case Kind::kTruncate:
      // The lasting bytes stay, so a cut before the next sync still shows the old content.
      nodes[step.node].data.clear();
      flushed(step.node);
      break;
    case Kind::kSyncFile:
      nodes[step.node].lasting = nodes[step.node].data;
      flushed(step.node);
      break;
    case Kind::kSyncDirectory:
      // Makes this directory's names last, but not the bytes of the files they name.
      nodes[step.node].lastingEntries = nodes[step.node].entries;
      break;
    case Kind::kRename: {
      auto& from = nodes[step.directory].entries;
      auto it = from.find(step.name);
      if (it == from.end()) break;
      int moved = it->second;
      from.erase(it);
      // Replaces whatever had the target name. The replaced node keeps its slot, because the last
      // synced names of a directory may still point to it and node numbers must not shift.
      nodes[step.toDirectory].entries[step.toName] = moved;
      // ext4 puts a renamed file's bytes on the disk before the rename.
      if (rules != PowerLoss::kStrictPosix && !nodes[moved].directory) {
        nodes[moved].lasting = nodes[moved].data;
        flushed(moved);
      }
      break;
    }
    case Kind::kRemove:
      nodes[step.directory].entries.erase(step.name);
      break;
    case Kind::kChangeMode:
      // A mode has no separate lasting value: a change counts from its step on, under every set of
      // rules.
      nodes[step.node].mode = step.mode;
      break;
  }
}

// Writes the children of one directory node and descends into subdirectories. The mode of the top
// directory itself is not applied to the target.
void writeTree(const std::vector<Node>& nodes, int directory,
               const fs::path& path, PowerLoss rules, int depth) {
  if (depth > kDeepest) throw std::logic_error("fault host: tree too deep");
  const Node& here = nodes[directory];
  const auto& entries =
      rules == PowerLoss::kStrictPosix ? here.lastingEntries : here.entries;
  for (const auto& [name, id] : entries) {
    const Node& node = nodes[id];
    fs::path at = path / name;
    if (node.directory) {
      fs::create_directory(at);
      writeTree(nodes, id, at, rules, depth + 1);
    } else {
      // Writes the lasting bytes, not the current ones. The temporary stream closes at the end of
      // this statement, and the mode is set after that, and for a directory after its children, so
      // that a read-only mode does not hinder the writing.
      std::ofstream(at, std::ios::binary) << node.lasting;
    }
    ::chmod(at.c_str(), node.mode);
  }
}

}  // namespace

const char* powerLossName(PowerLoss rules) {
  switch (rules) {
    case PowerLoss::kStrictPosix:
      return "strict POSIX";
    case PowerLoss::kExt4Ordered:
      return "ext4 ordered";
    case PowerLoss::kTornAppend:
      return "torn append";
  }
  return "?";
}

// The path is made absolute so that a later change of working directory does not matter. The root
// is added first and so is node 0, where pathOf, writeTree and divergence begin.
FaultHostCalls::FaultHostCalls(fs::path root) : root_(fs::absolute(root)) {
  addTree(root_);
  live_ = initial_;
}

// Records a file or directory with all below it and returns its node number. Anything else, a
// symbolic link included, throws.
int FaultHostCalls::addTree(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 ||
      !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
    throw std::runtime_error("fault host: cannot record " + path.string());
  }
  int id = static_cast<int>(initial_.size());
  // Takes the slot before descending, so that children get higher numbers. The node is built in a
  // local variable, since the recursion grows the vector and would invalidate a reference into it.
  initial_.emplace_back();
  nodes_[keyOf(st)] = id;
  Node node;
  node.directory = S_ISDIR(st.st_mode);
  node.mode = st.st_mode & kModeBits;
  if (node.directory) {
    for (const auto& entry : fs::directory_iterator(path)) {
      node.entries[entry.path().filename().string()] = addTree(entry.path());
    }
    // What exists at the start counts as already synced, for names here and for bytes below.
    node.lastingEntries = node.entries;
  } else {
    node.data = node.lasting = fileBytes(path);
  }
  initial_[id] = std::move(node);
  return id;
}

// Looks up by inode, not by name, so an open file that has been renamed or removed is still found.
int FaultHostCalls::nodeOf(int fd) const {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  auto it = nodes_.find(keyOf(st));
  return it == nodes_.end() ? -1 : it->second;
}

int FaultHostCalls::nodeAt(int directoryFd, const std::string& path) const {
  struct stat st;
  if (::fstatat(directoryFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return -1;
  }
  auto it = nodes_.find(keyOf(st));
  return it == nodes_.end() ? -1 : it->second;
}

// Splits a path into the node of its parent directory and the last name: "a/b.txt" gives the node
// of "a" and "b.txt", "/x" gives that of "/" and "x". The last name need not exist.
FaultHostCalls::Place FaultHostCalls::placeOf(int directoryFd,
                                              const char* name) const {
  std::string path(name);
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    // AT_FDCWD is no real descriptor that fstat could take, so the working directory is looked up
    // as ".".
    return {
        directoryFd == AT_FDCWD ? nodeAt(AT_FDCWD, ".") : nodeOf(directoryFd),
        path};
  }
  int directory = nodeAt(directoryFd, slash == 0 ? "/" : path.substr(0, slash));
  return {directory, path.substr(slash + 1)};
}

// The number is the next free slot of the live tree, which grows only when record applies the
// step. Each call must therefore be followed by its record before the next one.
int FaultHostCalls::newNode(std::pair<dev_t, ino_t> key) {
  int id = static_cast<int>(live_.size());
  // A number the host gives again after a removal names the new file.
  nodes_[key] = id;
  return id;
}

std::string FaultHostCalls::pathOf(int node) const {
  // Breadth first from the root: the tree is a few dozen names.
  std::vector<std::pair<int, std::string>> queue{{0, ""}};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // Copied, not referenced, because adding to the queue below may move its elements.
    auto [id, path] = queue[i];
    if (id == node) return path.empty() ? "." : path;
    for (const auto& [name, child] : live_[id].entries) {
      if (live_[child].directory || child == node) {
        queue.emplace_back(child, path.empty() ? name : path + "/" + name);
      }
    }
  }
  return "(a file without a name)";
}

// Puts the step into words first, then applies it to the live tree: after a removal or rename the
// old names could no longer be found there.
void FaultHostCalls::record(Step step) {
  auto in = [this](int directory, const std::string& name) {
    std::string where = pathOf(directory);
    return where == "." ? name : where + "/" + name;
  };
  std::string said;
  switch (step.kind) {
    case Kind::kCreate:
      said = "create " + in(step.directory, step.name);
      break;
    case Kind::kMakeDirectory:
      said = "make-directory " + in(step.directory, step.name);
      break;
    case Kind::kWrite:
      said = "write " + std::to_string(step.bytes.size()) + " bytes at " +
             std::to_string(step.offset) + " to " + pathOf(step.node);
      break;
    case Kind::kTruncate:
      said = "truncate " + pathOf(step.node);
      break;
    case Kind::kSyncFile:
      said = "sync-file " + pathOf(step.node);
      break;
    case Kind::kSyncDirectory:
      said = "sync-directory " + pathOf(step.node);
      break;
    case Kind::kRename:
      said = "rename " + in(step.directory, step.name) + " to " +
             in(step.toDirectory, step.toName);
      break;
    case Kind::kRemove:
      said = "remove " + in(step.directory, step.name);
      break;
    case Kind::kChangeMode:
      said = "change-mode " + pathOf(step.node);
      break;
  }
  // The live tree is read only for its names, current bytes and modes, so neither the choice of
  // rules nor a pending append matters here.
  std::optional<Append> ignored;
  apply(live_, step, PowerLoss::kExt4Ordered, ignored);
  steps_.push_back(std::move(step));
  said_.push_back(std::move(said));
}

int FaultHostCalls::openAt(int directoryFd, const char* name, int flags,
                           mode_t mode) {
  // The place and the existence of the name are taken before the open, since afterwards a newly
  // made file looks like one that was there.
  Place place = placeOf(directoryFd, name);
  struct stat before;
  bool existed =
      ::fstatat(directoryFd, name, &before, AT_SYMLINK_NOFOLLOW) == 0;
  int fd = HostCalls::openAt(directoryFd, name, flags, mode);
  if (fd < 0 || place.directory < 0) return fd;
  int error = errno;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    if (!existed) {
      Step made{Kind::kCreate};
      made.directory = place.directory;
      made.name = place.name;
      // Read back from the host, because the umask may have cleared bits of the requested mode.
      made.mode = st.st_mode & kModeBits;
      made.node = newNode(keyOf(st));
      // An existing file opened without truncation, or for reading only, makes no step.
      record(std::move(made));
    } else if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY &&
               nodeOf(fd) >= 0) {
      record(Step{Kind::kTruncate, nodeOf(fd)});
    }
  }
  // The lookups above may have changed errno; the caller gets it as the host's open left it.
  errno = error;
  return fd;
}

ssize_t FaultHostCalls::write(int fd, const void* data, std::size_t size) {
  struct stat st;
  // The offset must be found before the write moves it. In append mode the host writes at the end
  // of the file whatever the position: with 100 bytes present and the position at 0, the step
  // records 100.
  off_t at = (::fcntl(fd, F_GETFL) & O_APPEND) != 0 && ::fstat(fd, &st) == 0
                 ? st.st_size
                 : ::lseek(fd, 0, SEEK_CUR);
  ssize_t put = HostCalls::write(fd, data, size);
  int node = nodeOf(fd);
  if (put > 0 && node >= 0) {
    int error = errno;
    Step written{Kind::kWrite, node};
    written.offset = at;
    // Records only the bytes the host took, which may be fewer than were asked for.
    written.bytes.assign(static_cast<const char*>(data),
                         static_cast<std::size_t>(put));
    record(std::move(written));
    errno = error;
  }
  return put;
}

ssize_t FaultHostCalls::writeAt(int fd, const void* data, std::size_t size,
                                off_t offset) {
  ssize_t put = HostCalls::writeAt(fd, data, size, offset);
  int node = nodeOf(fd);
  if (put > 0 && node >= 0) {
    int error = errno;
    Step written{Kind::kWrite, node};
    written.offset = offset;
    written.bytes.assign(static_cast<const char*>(data),
                         static_cast<std::size_t>(put));
    record(std::move(written));
    errno = error;
  }
  return put;
}

int FaultHostCalls::syncFile(int fd) {
  int done = HostCalls::syncFile(fd);
  int node = nodeOf(fd);
  if (done == 0 && node >= 0) {
    // The node decides the kind, not the call used: syncing a directory's descriptor through
    // syncFile also makes its names last.
    record(Step{live_[node].directory ? Kind::kSyncDirectory : Kind::kSyncFile,
                node});
  }
  return done;
}

int FaultHostCalls::syncDirectory(int fd) {
  int done = HostCalls::syncDirectory(fd);
  int node = nodeOf(fd);
  if (done == 0 && node >= 0) {
    record(Step{live_[node].directory ? Kind::kSyncDirectory : Kind::kSyncFile,
                node});
  }
  return done;
}

int FaultHostCalls::changeMode(int fd, mode_t mode) {
  int done = HostCalls::changeMode(fd, mode);
  int node = nodeOf(fd);
  if (done == 0 && node >= 0) {
    Step changed{Kind::kChangeMode, node};
    changed.mode = mode & kModeBits;
    record(std::move(changed));
  }
  return done;
}

int FaultHostCalls::renameAt(int fromDirectoryFd, const char* from,
                             int toDirectoryFd, const char* to) {
  Place source = placeOf(fromDirectoryFd, from);
  Place target = placeOf(toDirectoryFd, to);
  // Refused before the host is called, so nothing changes and no step is recorded.
  if (renamesStayInTheirDirectory && source.directory != target.directory) {
    errno = EXDEV;
    return -1;
  }
  int done = HostCalls::renameAt(fromDirectoryFd, from, toDirectoryFd, to);
  // A rename with either end outside the recorded tree is carried out but leaves no step.
  if (done == 0 && source.directory >= 0 && target.directory >= 0) {
    Step renamed{Kind::kRename};
    renamed.directory = source.directory;
    renamed.name = source.name;
    renamed.toDirectory = target.directory;
    renamed.toName = target.name;
    record(std::move(renamed));
  }
  return done;
}

int FaultHostCalls::removeAt(int directoryFd, const char* name) {
  Place place = placeOf(directoryFd, name);
  int done = HostCalls::removeAt(directoryFd, name);
  if (done == 0 && place.directory >= 0) {
    Step removed{Kind::kRemove};
    removed.directory = place.directory;
    removed.name = place.name;
    record(std::move(removed));
  }
  return done;
}

int FaultHostCalls::mkdirAt(int directoryFd, const char* name, mode_t mode) {
  Place place = placeOf(directoryFd, name);
  int done = HostCalls::mkdirAt(directoryFd, name, mode);
  struct stat st;
  if (done == 0 && place.directory >= 0 &&
      ::fstatat(directoryFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    Step made{Kind::kMakeDirectory};
    made.directory = place.directory;
    made.name = place.name;
    made.mode = st.st_mode & kModeBits;
    made.node = newNode(keyOf(st));
    record(std::move(made));
  }
  return done;
}

std::string FaultHostCalls::describe(std::size_t step) const {
  if (step == 0 || step > said_.size()) return "before the first step";
  // Steps count from 1: cut 3 is described by element 2, the last step it keeps.
  return said_[step - 1];
}

void FaultHostCalls::confirm(std::string what) {
  // Stores the number of steps recorded so far, to be compared with a cut later.
  confirmed_.emplace_back(steps_.size(), std::move(what));
}

// Finds the first sync not kept by the cut and returns what was confirmed before it. With the
// steps write, sync, write, sync and cut 2, that sync has index 3, so confirmations made after at
// most 3 steps count. With no later sync, all of them do.
std::vector<std::string> FaultHostCalls::confirmedFor(std::size_t cut) const {
  std::size_t lastsUntil = steps_.size();
  for (std::size_t i = cut; i < steps_.size(); ++i) {
    if (steps_[i].kind == Kind::kSyncFile ||
        steps_[i].kind == Kind::kSyncDirectory) {
      lastsUntil = i;
      break;
    }
  }
  std::vector<std::string> said;
  for (const auto& [at, what] : confirmed_) {
    if (at <= lastsUntil) said.push_back(what);
  }
  return said;
}

void FaultHostCalls::materialise(std::size_t cut, PowerLoss rules,
                                 const fs::path& target) const {
  // Each cut replays from a copy of the initial tree, so cuts do not affect one another and may be
  // built in any order.
  std::vector<Node> nodes = initial_;
  std::optional<Append> append;
  for (std::size_t i = 0; i < cut && i < steps_.size(); ++i) {
    apply(nodes, steps_[i], rules, append);
  }
  // Half of 5 bytes is 2, and a single byte has no half to leave. If the lasting bytes end before
  // the append's offset, putBytes fills the gap with zeros.
  if (rules == PowerLoss::kTornAppend && append && append->bytes.size() > 1) {
    putBytes(
        nodes[append->node].lasting, append->offset,
        std::string_view(append->bytes).substr(0, append->bytes.size() / 2));
  }
  writeTree(nodes, 0, target, rules, 0);
}

// Walks the live tree and the real one side by side and returns the first difference found.
std::string FaultHostCalls::divergence() const {
  std::vector<std::pair<int, fs::path>> queue{{0, root_}};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    auto [id, path] = queue[i];
    const Node& node = live_[id];
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return path.string() + " is gone";
    if (S_ISDIR(st.st_mode) != node.directory) {
      return path.string() + " is of another kind";
    }
    // The root's own mode is left out of the comparison.
    if (i > 0 && (st.st_mode & kModeBits) != node.mode) {
      return path.string() + " has another mode";
    }
    if (!node.directory) {
      if (fileBytes(path) != node.data) return path.string() + " differs";
      continue;
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
      names.insert(entry.path().filename().string());
    }
    for (const auto& [name, child] : node.entries) {
      // Each recorded name is struck off the real ones; those left at the end were made without a
      // step.
      if (names.erase(name) == 0) return (path / name).string() + " is gone";
      queue.emplace_back(child, path / name);
    }
    if (!names.empty()) {
      return (path / *names.begin()).string() + " was made unseen";
    }
  }
  return {};
}

Replay replayEveryCut(const FaultHostCalls& host,
                      std::initializer_list<PowerLoss> rules,
                      const CutCheck& check) {
  Replay replay;
  // Both ends are included: 3 steps give 4 cuts, from the untouched initial tree to the state
  // after the last step. Under 2 sets of rules that makes 8 states, while the count of cuts stays
  // 4.
  for (std::size_t cut = 0; cut <= host.steps(); ++cut) {
    ++replay.cuts;
    std::vector<std::string> confirmed = host.confirmedFor(cut);
    for (PowerLoss rule : rules) {
      // Made anew for each set of rules, because materialise needs an empty directory.
      TempDirectory state("kassabuch-cut");
      host.materialise(cut, rule, state.path());
      std::string fault = check(state.path(), confirmed);
      if (!fault.empty()) {
        replay.faults.push_back(std::string(powerLossName(rule)) + ", cut " +
                                std::to_string(cut) + " (" +
                                host.describe(cut) + "): " + fault);
      }
    }
  }
  return replay;
}

}  // namespace support
