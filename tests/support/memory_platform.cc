// SPDX-License-Identifier: MIT
#include "tests/support/memory_platform.h"

#include <algorithm>
#include <cstring>

namespace korva {
namespace testing {
namespace {

// Answers the platform table's calls from a MemoryFileSystem that the test owns. The table holds
// plain functions, so they share their state through this pointer and the list of open records
// below. MemoryPlatform sets both before it installs the table and takes the table out before it
// clears them. An open passes through Register, which gives out an index as the handle, and later
// calls turn that back into a record with Lookup. The state serves one MemoryPlatform at a time.
MemoryFileSystem* g_fs = nullptr;

// Holds the name and not the bytes, so an open handle reads whatever the test has in the map at
// that moment.
struct OpenFile {
  std::string name;
  std::int64_t next = 0;  // for ReadNext
  bool in_use = false;
};
std::vector<OpenFile> g_open;

// The openers pass what FileSystemName returned, so an entry in `locked` must have that form to
// match.
bool IsLocked(const std::string& name) {
  return std::find(g_fs->locked.begin(), g_fs->locked.end(), name) !=
         g_fs->locked.end();
}

// Handles are not reused while one MemoryPlatform lives: after opening 0 and closing it, the next
// open gives 1, so a stale handle cannot reach another file.
FileHandle Register(const std::string& name) {
  g_open.push_back(OpenFile{name, 0, true});
  g_fs->opened.push_back(name);
  ++g_fs->open_files;
  return static_cast<FileHandle>(g_open.size() - 1);
}

// Gives null for a negative, unknown or closed handle. The pointer holds only until the next
// Register, whose push_back may move the records.
OpenFile* Lookup(FileHandle file) {
  if (file < 0 || static_cast<size_t>(file) >= g_open.size()) return nullptr;
  OpenFile& f = g_open[static_cast<size_t>(file)];
  return f.in_use ? &f : nullptr;
}

const std::string& Bytes(const OpenFile& f) { return g_fs->files[f.name]; }

// Who holds a file is not tracked, so a second open of the same name succeeds; a test gets a
// refusal through `locked`.
FileHandle OpenExistingExclusive(const std::string& raw) {
  std::string name = FileSystemName(raw);
  if (IsPattern(name) || IsLocked(name) || !g_fs->files.count(name))
    return kNoFile;
  return Register(name);
}

// The flag is ignored. A missing name becomes an empty file, and an existing one keeps its bytes.
FileHandle OpenOrCreate(const std::string& raw, bool) {
  std::string name = FileSystemName(raw);
  if (name.empty() || IsPattern(name) || IsLocked(name)) return kNoFile;
  if (!g_fs->files.count(name)) g_fs->files[name] = "";
  return Register(name);
}

std::int64_t FileSize(FileHandle file) {
  OpenFile* f = Lookup(file);
  return f ? static_cast<std::int64_t>(Bytes(*f).size()) : 0;
}

// Moves the record's own position: a 10-byte file read 4 at a time gives 4, 4, 2 and then 0. These
// reads are not recorded.
std::size_t ReadNext(FileHandle file, void* buffer, std::size_t count) {
  OpenFile* f = Lookup(file);
  if (!f) return 0;
  const std::string& bytes = Bytes(*f);
  // Comes before the unsigned subtraction, which would wrap if the file had become shorter than
  // `next`.
  if (f->next >= static_cast<std::int64_t>(bytes.size())) return 0;
  std::size_t n = std::min(count, bytes.size() - static_cast<size_t>(f->next));
  std::memcpy(buffer, bytes.data() + f->next, n);
  f->next += static_cast<std::int64_t>(n);
  return n;
}

// Fills what lies past the end with NULs and leaves `next` alone. With 5 bytes, position 4 and
// count 4, it gives the last two bytes and two NULs.
void ReadAt(FileHandle file, std::int64_t position, void* buffer,
            std::size_t count) {
  OpenFile* f = Lookup(file);
  if (!f) return;
  // Recorded before the position is checked, so a read at position 0 shows up although it leaves
  // the buffer untouched.
  g_fs->reads.push_back(RecordedRead{f->name, position, count});
  if (position < 1) return;
  const std::string& bytes = Bytes(*f);
  char* out = static_cast<char*>(buffer);
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t at = position - 1 + static_cast<std::int64_t>(i);
    out[i] = at < static_cast<std::int64_t>(bytes.size())
                 ? bytes[static_cast<size_t>(at)]
                 : '\0';
  }
}

// The record stays in the list, since removing it would shift later handles. A second close finds
// nothing and does not lower the count again.
void Close(FileHandle file) {
  OpenFile* f = Lookup(file);
  if (!f) return;
  f->in_use = false;
  --g_fs->open_files;
}

FileHandle OpenShared(const std::string& raw) {
  std::string name = FileSystemName(raw);
  if (IsPattern(name) || IsLocked(name) || !g_fs->files.count(name))
    return kNoFile;
  return Register(name);
}

// Memory never runs out of files.
bool NoFilesLeft() { return false; }

// The view owns its copy until UnmapView. An empty file succeeds with a default view, which is not
// counted in open_views.
bool MapForReading(FileHandle file, MappedView& view) {
  view = MappedView();
  OpenFile* f = Lookup(file);
  if (!f || g_fs->refuse_maps) return false;
  const std::string& bytes = Bytes(*f);
  if (bytes.empty()) return true;
  std::uint8_t* copy = new std::uint8_t[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  view.bytes = copy;
  view.size = static_cast<std::int64_t>(bytes.size());
  ++g_fs->open_views;
  return true;
}

void UnmapView(MappedView& view) {
  if (view.bytes) {
    delete[] view.bytes;
    --g_fs->open_views;
  }
  view = MappedView();
}

// Only a name that was in the map is logged as deleted.
void DeleteUnprotected(const std::string& raw) {
  std::string name = FileSystemName(raw);
  if (g_fs->files.erase(name)) g_fs->deleted.push_back(name);
}

bool PatternHasFile(const std::string&) { return false; }

bool SetCurrentDir(const std::string& dir) {
  g_fs->current_dir = dir;
  return !dir.empty();
}

std::string HostExecutablePath() { return g_fs->host_path; }
std::uint32_t LogicalDriveMask() { return g_fs->drive_mask; }
std::uint32_t QuietErrorMode() { return 0; }
void RestoreErrorMode(std::uint32_t) {}

// The current directory, a backslash unless it ends in one, and the text;
// "" while no current directory has been set.
std::string AbsoluteDirectory(const std::string& dir) {
  // Logged first, so the request is seen even when the answer is "".
  g_fs->absolute_asked.push_back(dir);
  if (g_fs->current_dir.empty()) return "";
  std::string path = g_fs->current_dir;
  if (path.back() != '\\') path += '\\';
  return path + dir;
}

// The result tells a variable set to "" from a missing one; `value` is "" for both.
bool EnvironmentValue(const std::string& name, std::string& value) {
  auto found = g_fs->environment.find(name);
  value = found == g_fs->environment.end() ? "" : found->second;
  return found != g_fs->environment.end();
}

std::string HomeDirectory() { return g_fs->home; }
bool HasSharedDataDirectories() { return g_fs->shared_data_directories; }

// Filled member by member, so that a member added to or moved in the
// table cannot pick up the wrong routine.
Platform MemoryTable() {
  // Zeroed first, so a member without an assignment below stays null.
  Platform table = {};
  table.OpenExistingExclusive = OpenExistingExclusive;
  table.OpenOrCreate = OpenOrCreate;
  table.FileSize = FileSize;
  table.ReadNext = ReadNext;
  table.ReadAt = ReadAt;
  table.Close = Close;
  table.DeleteUnprotected = DeleteUnprotected;
  table.PatternHasFile = PatternHasFile;
  table.SetCurrentDir = SetCurrentDir;
  table.HostExecutablePath = HostExecutablePath;
  table.LogicalDriveMask = LogicalDriveMask;
  table.QuietErrorMode = QuietErrorMode;
  table.RestoreErrorMode = RestoreErrorMode;
  table.AbsoluteDirectory = AbsoluteDirectory;
  table.OpenShared = OpenShared;
  table.NoFilesLeft = NoFilesLeft;
  table.MapForReading = MapForReading;
  table.UnmapView = UnmapView;
  // There is no error mode to keep, so the process and thread members share the same routines.
  table.QuietThreadErrorMode = QuietErrorMode;
  table.RestoreThreadErrorMode = RestoreErrorMode;
  table.EnvironmentValue = EnvironmentValue;
  table.HomeDirectory = HomeDirectory;
  table.HasSharedDataDirectories = HasSharedDataDirectories;
  return table;
}

}  // namespace

// The table is static because the installed pointer must outlive this constructor; later objects
// use the same one.
MemoryPlatform::MemoryPlatform(MemoryFileSystem& fs) {
  g_fs = &fs;
  g_open.clear();
  static const Platform table = MemoryTable();
  SetPlatformForTesting(&table);
}

MemoryPlatform::~MemoryPlatform() {
  SetPlatformForTesting(nullptr);
  g_fs = nullptr;
  g_open.clear();
}

// Reads of other sizes or off an entry boundary are skipped. Position 1 gives entry 0, and
// position 248 gives 247 / 13 = 19.
std::vector<std::int32_t> EntriesRead(const std::vector<RecordedRead>& reads) {
  std::vector<std::int32_t> entries;
  for (const RecordedRead& r : reads)
    if (r.count == 13 && (r.position - 1) % 13 == 0)
      entries.push_back(static_cast<std::int32_t>((r.position - 1) / 13));
  return entries;
}

}  // namespace testing
}  // namespace korva
