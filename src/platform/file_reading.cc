// SPDX-License-Identifier: MIT
// Whole, bounded and compared reads of files, made of the backend's open,
// read-some and close, in pieces of 64 KiB: the same loops on every system.
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace {

// Each read opens a file, pulls it through ReadUpTo in pieces and closes it on every path out once
// the open has succeeded. ReadUpTo fills a piece completely unless the file ends, so the loops
// take a short piece as the end. ReadWholeFile and FileHolds also use the size reported at the
// open, but only to give up early: what the reads deliver decides the result. A failed open is
// returned as it came, so a caller can tell an absent file from a failed one.
const std::size_t kPiece = 1 << 16;

// Closes a file that was only read: nothing written can be lost.
void CloseRead(const FileSystem& files, OpenedFile file) {
  std::string ignored;
  files.CloseFile(file, ignored);
}

}  // namespace

// -1 when no stamp can be had, which keeps a failure apart from an empty file's 0.
std::int64_t FileSystem::SizeOfFile(const std::string& path) const {
  FileStamp stamp;
  return StampOfFile(path, stamp) ? stamp.size : -1;
}

// ReadSome may hand over less than was asked before the end, so it is called until `count` bytes
// are in or it gives none. True with `got` below `count` therefore means the end was reached; on
// false, `got` counts what arrived before the failure.
bool FileSystem::ReadUpTo(OpenedFile file, char* into, std::size_t count, std::size_t& got,
                          std::string& reason) const {
  got = 0;
  while (got < count) {
    std::size_t part = 0;
    if (!ReadSome(file, into + got, count - got, part, reason)) return false;
    if (part == 0) break;
    got += part;
  }
  return true;
}

FileResult FileSystem::ReadWholeFile(const std::string& path, std::int64_t most,
                                     std::string& bytes, std::string& reason) const {
  bytes.clear();
  OpenedFile file = kNotOpened;
  std::int64_t size = 0;
  const FileResult opened = OpenFileToRead(path, file, size, reason);
  if (opened != FileResult::kDone) return opened;
  if (size > most) {
    CloseRead(*this, file);
    reason = std::to_string(size) + " bytes, more than the " + std::to_string(most) +
             " such a file can be";
    return FileResult::kFailed;
  }
  char chunk[kPiece];
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(file, chunk, sizeof chunk, got, reason)) {
      CloseRead(*this, file);
      return FileResult::kFailed;
    }
    // A file that grows while it is read stops at the bound all the same.
    if (static_cast<std::int64_t>(bytes.size() + got) > most) {
      // With `most` 100000, a file that grew to 100001 bytes passes the first piece (65536) and
      // fails here on the second (34465 more). `bytes` then still holds the first piece, so its
      // content counts only after kDone.
      CloseRead(*this, file);
      reason = "more than the " + std::to_string(most) + " bytes such a file can be";
      return FileResult::kFailed;
    }
    bytes.append(chunk, got);
    // A file of exactly 65536 bytes goes round once more and ends on an empty piece.
    if (got < sizeof chunk) break;
  }
  CloseRead(*this, file);
  return FileResult::kDone;
}

FileResult FileSystem::OpenInput(const std::string& path, OpenedFile& file, std::int64_t& size,
                                 std::string& reason) const {
  file = kNotOpened;
  if (KindOfPath(path) == PathKind::kDirectory) {
    reason = "is a directory";
    return FileResult::kFailed;
  }
  const FileResult opened = OpenInputToRead(path, file, size, reason);
  if (opened != FileResult::kDone) reason = "cannot be opened (" + reason + ")";
  return opened;
}

FileResult FileSystem::ReadInput(const std::string& path, std::string& bytes,
                                 std::string& reason) const {
  bytes.clear();
  OpenedFile file = kNotOpened;
  std::int64_t size = -1;
  const FileResult opened = OpenInput(path, file, size, reason);
  if (opened != FileResult::kDone) return opened;
  // Into room of the file's size where it has one, so that a large log is
  // held once, not grown and copied on the way.
  if (size > 0 && static_cast<std::uint64_t>(size) < bytes.max_size())
    bytes.reserve(static_cast<std::size_t>(size));
  char chunk[kPiece];
  for (;;) {
    std::size_t got = 0;
    std::string ignored;
    if (!ReadUpTo(file, chunk, sizeof chunk, got, ignored)) {
      CloseRead(*this, file);
      reason = "read failed";
      return FileResult::kFailed;
    }
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  CloseRead(*this, file);
  return FileResult::kDone;
}

FileResult FileSystem::ReadFileStart(const std::string& path, std::size_t count,
                                     std::string& bytes, std::string& reason) const {
  bytes.assign(count, '\0');
  OpenedFile file = kNotOpened;
  std::int64_t size = 0;
  const FileResult opened = OpenFileToRead(path, file, size, reason);
  if (opened != FileResult::kDone) {
    bytes.clear();
    return opened;
  }
  std::size_t got = 0;
  // Read straight into the string, which is already `count` long; the resize below cuts it to what
  // came, so a shorter file is still kDone.
  const bool ok = count == 0 || ReadUpTo(file, &bytes[0], count, got, reason);
  CloseRead(*this, file);
  bytes.resize(got);
  return ok ? FileResult::kDone : FileResult::kFailed;
}

// The result says whether the comparison could be made, `same` how it came out: differing content
// is kDone with `same` false.
FileResult FileSystem::FileHolds(const std::string& path, const std::string& bytes, bool& same,
                                 std::string& reason) const {
  same = false;
  OpenedFile file = kNotOpened;
  std::int64_t size = 0;
  const FileResult opened = OpenFileToRead(path, file, size, reason);
  if (opened != FileResult::kDone) return opened;
  if (size != static_cast<std::int64_t>(bytes.size())) {
    CloseRead(*this, file);
    return FileResult::kDone;
  }
  char chunk[kPiece];
  std::size_t at = 0;
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(file, chunk, sizeof chunk, got, reason)) {
      ok = false;
      break;
    }
    // The length test comes first so that memcmp stays within `bytes` if the file has grown since
    // the open; `at` never passes the size, so the subtraction cannot wrap.
    if (got > bytes.size() - at || std::memcmp(chunk, bytes.data() + at, got) != 0) break;
    at += got;
    if (got < sizeof chunk) {
      // A file that shrank after the open matches up to its end but leaves `at` short, and so is
      // not the same.
      same = at == bytes.size();
      break;
    }
  }
  CloseRead(*this, file);
  return ok ? FileResult::kDone : FileResult::kFailed;
}

}  // namespace korva
