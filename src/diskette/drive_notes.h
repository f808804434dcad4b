// The notes of a host diskette (DataDiskette::writeNote), kept in a folder
// of the host beside the drive, never in the drive's directory: a note
// must outlive the diskette that is taken out. Each note is one file,
// "NAME.DIGEST", where DIGEST is 16 hex digits of a 64-bit FNV-1a digest
// of the drive directory's path as configured, so that the books of two
// drives under one account never see each other's notes. A note is
// written as the drive's saves are: a fresh temporary file (".NAME.DIGEST.
// TAG.kbtmp", created exclusively), synced, renamed over the note, then the
// folder synced; the next write removes what a cut-off one left. The
// folder and its missing parents are made 0700, each parent synced after
// a folder was made in it, so the note is reachable after a power cut;
// notes are 0600. Without a folder (keepIn never called, as in tests that
// do not ask for notes) nothing is kept: writes do nothing and reads find
// nothing. Failures throw base::DeviceError 57 naming the path and the
// host's reason, a bad note name 64.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diskette/host_calls.h"

namespace diskette {

/// Letters, digits and "-", 1 to 32 of them: the names a note may have.
bool isNoteName(std::string_view name);

class DriveNotes {
 public:
  /// `drivePath` is the drive directory's path; `calls` must outlive this.
  DriveNotes(const std::string& drivePath, HostCalls& calls);

  /// From now on notes are kept in `folder`, made when first written.
  void keepIn(std::string folder) { folder_ = std::move(folder); }

  void write(std::string_view name, std::string_view bytes);
  std::optional<std::string> read(std::string_view name);
  void remove(std::string_view name);

 private:
  /// The note's file name; throws 64 for a bad name.
  std::string entryOf(std::string_view name) const;

  std::string folder_;
  std::string digest_;
  HostCalls* calls_;
};

}  // namespace diskette
