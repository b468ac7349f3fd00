// SPDX-License-Identifier: MIT
// New files written whole or copied, made of the backend's create,
// write-some, flush and close: the same steps on every system. A file
// written part way is removed again, so that a failure leaves no name.
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace {

const std::size_t kPiece = 1 << 16;

// Flushes and closes a file just written; false with `reason` when either
// fails (the first failure's reason; `ok` false already keeps the one
// given before).
bool FlushAndClose(const FileSystem& files, OpenedFile file, bool ok, std::string& reason) {
  if (ok && !files.FlushFile(file, reason)) ok = false;
  std::string closing;
  if (!files.CloseFile(file, closing) && ok) {
    ok = false;
    reason = closing;
  }
  return ok;
}

void RemoveWritten(const FileSystem& files, const std::string& path) {
  std::string ignored;
  files.RemoveFile(path, ignored);
}

}  // namespace

bool FileSystem::WriteAll(OpenedFile file, const char* data, std::size_t size,
                          std::string& reason) const {
  while (size > 0) {
    std::size_t put = 0;
    if (!WriteSome(file, data, size, put, reason)) return false;
    data += put;
    size -= put;
  }
  return true;
}

FileResult FileSystem::WriteNewFile(const std::string& path, const std::string& bytes,
                                    std::string& reason) const {
  OpenedFile file = kNotOpened;
  const FileResult created = CreateFileToWrite(path, file, reason);
  if (created != FileResult::kDone) return created;
  const bool written = WriteAll(file, bytes.data(), bytes.size(), reason);
  if (!FlushAndClose(*this, file, written, reason)) {
    RemoveWritten(*this, path);
    return FileResult::kFailed;
  }
  return FileResult::kDone;
}

FileResult FileSystem::CopyToNewFile(const std::string& from, const std::string& to,
                                     std::string& reason) const {
  OpenedFile in = kNotOpened;
  std::int64_t size = 0;
  const FileResult opened = OpenFileToRead(from, in, size, reason);
  if (opened != FileResult::kDone) return opened;
  std::string ignored;
  OpenedFile out = kNotOpened;
  const FileResult created = CreateFileToWrite(to, out, reason);
  if (created != FileResult::kDone) {
    CloseFile(in, ignored);
    return created;
  }
  char chunk[kPiece];
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(in, chunk, sizeof chunk, got, reason) || !WriteAll(out, chunk, got, reason)) {
      ok = false;
      break;
    }
    if (got < sizeof chunk) break;
  }
  ok = FlushAndClose(*this, out, ok, reason);
  CloseFile(in, ignored);
  if (!ok) {
    RemoveWritten(*this, to);
    return FileResult::kFailed;
  }
  return FileResult::kDone;
}

}  // namespace korva
