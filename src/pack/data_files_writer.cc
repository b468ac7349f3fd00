// SPDX-License-Identifier: MIT
#include "pack/data_files_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <cstdio>
#include <system_error>

#include "data/catalogue.h"
#include "format/field_packing.h"
#include "platform/publishing_files.h"

namespace korva {
namespace pack {

const char kPackLockName[] = "KORMAN.LCK";
const char kPackRecordName[] = "KORMAN.PUB";

namespace {

using publish::FileResult;

// Temporary names are "<final name>.korva-<token>.<kind>": ".tmp" for a
// new file not yet renamed into place, ".bak" for the copy of an overlay
// that a same-issue replacement keeps until the new catalogue is in. Names
// ending ".new" and ".old" were left by packers before this one.
const char kTempMark[] = ".korva-";

std::string RandomToken() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  const char digits[] = "0123456789abcdef";
  std::string token;
  for (int k = 0; k < 12; ++k) token += digits[random() % 16];
  return token;
}

// A leftover's parts: "KV9.OVL.korva-0123456789ab.tmp" is final name
// "KV9.OVL", token "0123456789ab", kind "tmp".
struct Leftover {
  std::string name, final_name, token, kind;
};

bool ParseLeftover(const std::string& name, Leftover& leftover) {
  std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string::npos || mark == 0) return false;
  std::size_t dot = name.find('.', mark + std::strlen(kTempMark));
  if (dot == std::string::npos) return false;
  leftover.name = name;
  leftover.final_name = name.substr(0, mark);
  leftover.token = name.substr(mark + std::strlen(kTempMark), dot - mark - std::strlen(kTempMark));
  leftover.kind = name.substr(dot + 1);
  return leftover.kind == "tmp" || leftover.kind == "bak" || leftover.kind == "new" ||
         leftover.kind == "old";
}

// "KV" + an issue text + ".OVL", as the packer names overlays.
bool IsOverlayName(const std::string& name) {
  if (name.size() < 7 || name.compare(0, 2, "KV") != 0 ||
      name.compare(name.size() - 4, 4, ".OVL") != 0)
    return false;
  std::string issue = name.substr(2, name.size() - 6);
  if (!issue.empty() && issue[0] == '-') issue.erase(0, 1);
  return !issue.empty() && issue.find_first_not_of("0123456789") == std::string::npos;
}

// Header field 1 of an overlay's first block.
std::string FormatNameOf(const std::string& overlay) {
  if (overlay.size() < 56) return "";
  std::uint8_t block[56];
  std::memcpy(block, overlay.data(), 56);
  std::string text;
  UnpackText(block, text);
  return text.substr(0, text.find('\0'));
}

// FNV-1a, 64 bits: tells an overlay already in place from a new one
// without reading the file in place (sizes are compared too).
std::uint64_t Fingerprint(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

bool FromHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (int k = 0; k < 2; ++k) {
      char c = hex[i + k];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    bytes += static_cast<char>(value);
  }
  return true;
}

// What the last pack into the directory published: the catalogue's bytes
// and the overlay's name and fingerprint, with the two files' stamps. On
// Windows any read of a data file makes a lookup that opens it at that
// moment fail, so a pack learns what is in place from this record, and
// reads the files themselves only when their stamps say they were
// changed since (or there is no record).
struct PackRecord {
  std::string catalogue;
  publish::FileStamp catalogue_stamp;
  std::string overlay_name;
  publish::FileStamp overlay_stamp;
  std::uint64_t overlay_fingerprint = 0;
};

std::string FormatRecord(const PackRecord& record) {
  std::ostringstream out;
  out << "Korva pack record: the pair korva pack last wrote here; lookups do not read it.\n"
      << "catalogue " << record.catalogue_stamp.size << " " << record.catalogue_stamp.modified
      << " " << Hex(record.catalogue) << "\n"
      << "overlay " << record.overlay_name << " " << record.overlay_stamp.size << " "
      << record.overlay_stamp.modified << " " << record.overlay_fingerprint << "\n";
  return out.str();
}

bool ParseRecord(const std::string& text, PackRecord& record) {
  std::istringstream in(text);
  std::string title, word, hex;
  std::getline(in, title);
  if (!(in >> word) || word != "catalogue" ||
      !(in >> record.catalogue_stamp.size >> record.catalogue_stamp.modified >> hex) ||
      !FromHex(hex, record.catalogue))
    return false;
  if (!(in >> word) || word != "overlay" ||
      !(in >> record.overlay_name >> record.overlay_stamp.size >> record.overlay_stamp.modified >>
        record.overlay_fingerprint))
    return false;
  return IsOverlayName(record.overlay_name);
}

class Publisher {
 public:
  Publisher(const PackedFiles& files, const std::string& directory,
            const PublishOptions& options, std::string& error)
      : files_(files), options_(options), error_(error) {
    dir_ = directory.empty() ? "." : directory;
    token_ = RandomToken();
  }
  ~Publisher() { ReleaseLock(); }

  PublishResult Run() {
    if (!PrepareDirectory() || !TakeLock()) return PublishResult::kFailed;
    if (Stop("lock taken")) return PublishResult::kStopped;
    if (!ReadCurrentCatalogue()) return PublishResult::kFailed;
    CleanUpLeftovers();
    if (Stop("leftovers removed")) return PublishResult::kStopped;
    PublishResult result = PublishResult::kFailed;
    switch (Decide()) {
      case Mode::kRefused:
        return PublishResult::kFailed;
      case Mode::kUnchanged:
        result = PublishResult::kUnchanged;
        break;
      case Mode::kCatalogueOnly:
        result = SwitchCatalogue();
        break;
      case Mode::kNewOverlay:
        result = SwitchToNewOverlay();
        break;
      case Mode::kSameIssue:
        result = ReplaceSameIssue();
        break;
    }
    if (result == PublishResult::kWritten ||
        (result == PublishResult::kUnchanged && !from_record_))
      WriteRecord();
    return result;
  }

 private:
  enum class Mode { kRefused, kUnchanged, kCatalogueOnly, kNewOverlay, kSameIssue };

  std::string Path(const std::string& name) const {
    const char last = dir_.back();
    return dir_ + (last == '/' || last == '\\' ? "" : "/") + name;
  }
  std::string Temp(const std::string& name, const char* kind) const {
    return name + kTempMark + token_ + "." + kind;
  }
  bool Stop(const char* step) {
    return options_.stop_after && options_.stop_after(step);
  }
  void Note(const std::string& text) const {
    if (options_.note) options_.note(text);
  }
  bool Fail(const std::string& text) {
    error_ = text;
    return false;
  }

  bool PrepareDirectory() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(dir_, ec)) return true;
    if (fs::exists(dir_, ec)) return Fail(dir_ + ": not a directory");
    fs::create_directories(dir_, ec);
    if (ec) return Fail(dir_ + ": cannot be created (" + ec.message() + ")");
    return true;
  }

  // Tries `op` again while it reports the file busy, for at most the
  // options' busy time, waiting a little longer each time.
  template <typename Op>
  FileResult Retrying(Op op, std::string& reason, int limit_ms = -1) const {
    const int limit = limit_ms < 0 ? options_.busy_milliseconds : limit_ms;
    int waited = 0, wait = 1;
    for (;;) {
      FileResult result = op(reason);
      if (result != FileResult::kBusy || waited >= limit) return result;
      publish::SleepMilliseconds(wait);
      waited += wait;
      wait = std::min(wait * 2, 20);
    }
  }

  bool TakeLock() {
    const std::string path = Path(kPackLockName);
    std::string reason;
    int waited = 0;
    for (;;) {
      FileResult result = publish::TryLockFile(path, lock_, reason);
      if (result == FileResult::kDone) return true;
      if (result != FileResult::kBusy)
        return Fail(path + ": cannot be created (" + reason + "); nothing written");
      if (waited >= options_.lock_wait_milliseconds)
        return Fail(dir_ + ": another korva pack is writing into this directory (" +
                    path + " stayed locked for " +
                    std::to_string(options_.lock_wait_milliseconds / 1000) +
                    " s); nothing written");
      if (waited == 0) Note("waiting for another korva pack into " + dir_ + " to finish");
      publish::SleepMilliseconds(50);
      waited += 50;
    }
  }
  void ReleaseLock() {
    publish::UnlockFile(Path(kPackLockName), lock_);
    lock_ = publish::kNoLock;
  }

  // The catalogue in place now, if any, and the overlay it names: from
  // the record when the files are as it left them, else from the files.
  bool ReadCurrentCatalogue() {
    if (ReadRecord()) return true;
    std::string reason;
    const std::string path = Path(kCatalogueName);
    FileResult result = Retrying(
        [&](std::string& why) { return publish::ReadWholeFile(path, old_catalogue_, why); },
        reason);
    if (result == FileResult::kAbsent) return true;
    if (result != FileResult::kDone)
      return Fail(path + ": cannot be read (" + reason + "); nothing written");
    has_catalogue_ = true;
    if (static_cast<std::int64_t>(old_catalogue_.size()) < kCatalogueMinSize) return true;
    CatalogueValues values;
    ParseCatalogueText(old_catalogue_, values);
    old_overlay_name_ = OverlayFileName(values.IssueNumber);
    return true;
  }

  bool ReadRecord() {
    std::string text, reason;
    PackRecord record;
    if (publish::ReadWholeFile(Path(kPackRecordName), text, reason) != FileResult::kDone ||
        !ParseRecord(text, record))
      return false;
    publish::FileStamp catalogue, overlay;
    if (!publish::StampOfFile(Path(kCatalogueName), catalogue) ||
        !(catalogue == record.catalogue_stamp) ||
        !publish::StampOfFile(Path(record.overlay_name), overlay) ||
        !(overlay == record.overlay_stamp))
      return false;
    CatalogueValues values;
    ParseCatalogueText(record.catalogue, values);
    if (OverlayFileName(values.IssueNumber) != record.overlay_name) return false;
    has_catalogue_ = true;
    from_record_ = true;
    old_catalogue_ = record.catalogue;
    old_overlay_name_ = record.overlay_name;
    old_overlay_size_ = overlay.size;
    old_overlay_fingerprint_ = record.overlay_fingerprint;
    return true;
  }

  // Written once the pair is in place; a pack killed before leaves the
  // old record, which the stamps then disown.
  void WriteRecord() {
    PackRecord record;
    record.catalogue = files_.catalogue;
    record.overlay_name = files_.overlay_name;
    record.overlay_fingerprint = Fingerprint(files_.overlay);
    if (!publish::StampOfFile(Path(kCatalogueName), record.catalogue_stamp) ||
        !publish::StampOfFile(Path(files_.overlay_name), record.overlay_stamp))
      return;
    const std::string temp = Temp(kPackRecordName, "tmp");
    std::string reason;
    if (publish::WriteNewFile(Path(temp), FormatRecord(record), reason) != FileResult::kDone)
      return;
    if (RenameIntoPlace(temp, kPackRecordName, reason) != FileResult::kDone) RemoveQuietly(temp);
  }

  FileResult Remove(const std::string& name, std::string& reason, int limit_ms = -1) {
    const std::string path = Path(name);
    return Retrying([&](std::string& why) { return publish::RemoveFile(path, why); }, reason,
                    limit_ms);
  }

  // What killed packs left: temporary files, a same-issue replacement cut
  // short (its copy of the old overlay is put back when the catalogue had
  // not been replaced yet), and overlays no catalogue names any more that
  // this packer wrote or a lookup created empty. Overlays of other origin
  // are left alone.
  void CleanUpLeftovers() {
    std::vector<std::string> names;
    if (!publish::ListFiles(dir_, names)) return;
    std::sort(names.begin(), names.end());
    std::vector<Leftover> leftovers;
    std::map<std::string, bool> catalogue_pending;  // by token
    for (const std::string& name : names) {
      Leftover leftover;
      if (!ParseLeftover(name, leftover)) continue;
      leftovers.push_back(leftover);
      if (leftover.final_name == kCatalogueName && leftover.kind == "tmp")
        catalogue_pending[leftover.token] = true;
    }
    std::string reason;
    for (const Leftover& leftover : leftovers) {
      bool restore = false;
      if (leftover.kind == "bak") restore = catalogue_pending.count(leftover.token) != 0;
      // An earlier packer's copy of the overlay the catalogue names, when
      // that overlay went missing.
      if (leftover.kind == "old" && leftover.final_name == old_overlay_name_) {
        std::int64_t size = publish::SizeOfFile(Path(old_overlay_name_));
        restore = size <= 0;
      }
      if (restore) {
        const std::string from = Path(leftover.name), to = Path(leftover.final_name);
        if (Retrying([&](std::string& why) { return publish::RenameReplacing(from, to, why); },
                     reason) == FileResult::kDone) {
          publish::SyncDirectory(dir_);
          Note("put back " + leftover.final_name + " from " + leftover.name +
               ", left by a pack that did not finish");
          continue;
        }
      }
      if (Remove(leftover.name, reason) == FileResult::kDone)
        Note("removed " + leftover.name + ", left by a pack that did not finish");
    }
    for (const std::string& name : names) {
      if (!IsOverlayName(name) || name == old_overlay_name_) continue;
      std::string bytes;
      if (publish::ReadWholeFile(Path(name), bytes, reason) != FileResult::kDone) continue;
      if (!bytes.empty() && FormatNameOf(bytes) != kOverlayFormatName) continue;
      if (Remove(name, reason, 200) == FileResult::kDone)
        Note("removed " + name + (bytes.empty() ? ", an empty overlay" : ", an overlay") +
             " that the catalogue does not name");
    }
  }

  Mode Decide() {
    const std::string& name = files_.overlay_name;
    if (!has_catalogue_ || old_overlay_name_.empty() || old_overlay_name_ != name)
      return Mode::kNewOverlay;
    const std::string path = Path(name);
    bool same = false;
    if (from_record_) {
      if (old_overlay_size_ == 0) return Mode::kNewOverlay;  // nothing that answers
      same = old_overlay_size_ == static_cast<std::int64_t>(files_.overlay.size()) &&
             old_overlay_fingerprint_ == Fingerprint(files_.overlay);
    } else {
      std::string reason;
      FileResult result = ReadOldOverlay(reason);
      if (result == FileResult::kAbsent || (result == FileResult::kDone && old_overlay_.empty()))
        return Mode::kNewOverlay;  // nothing that answers to replace
      if (result != FileResult::kDone) {
        Fail(path + ": cannot be read (" + reason + "); nothing written");
        return Mode::kRefused;
      }
      same = old_overlay_ == files_.overlay;
    }
    if (same) return old_catalogue_ == files_.catalogue ? Mode::kUnchanged : Mode::kCatalogueOnly;
    if (options_.replace_same_issue) return Mode::kSameIssue;
    const std::string issue = IssueTextOf(files_.values.IssueNumber);
    Fail(path + ": issue " + issue + " is already in " + dir_ +
         " with other content; lookups open " + kCatalogueName +
         " and then the overlay by its name, which stays the same, so a list of the same "
         "issue cannot replace it in one step and a lookup meanwhile could get a wrong "
         "answer. Give the list a new issue number (issue: " +
         std::to_string(static_cast<std::int64_t>(files_.values.IssueNumber) + 1) +
         "), or replace it anyway with --replace-same-issue; nothing written");
    return Mode::kRefused;
  }

  FileResult ReadOldOverlay(std::string& reason) {
    const std::string path = Path(files_.overlay_name);
    return Retrying(
        [&](std::string& why) { return publish::ReadWholeFile(path, old_overlay_, why); },
        reason);
  }

  bool WriteTemp(const std::string& final_name, const char* kind, const std::string& bytes,
                 std::string& temp) {
    temp = Temp(final_name, kind);
    std::string reason;
    if (publish::WriteNewFile(Path(temp), bytes, reason) != FileResult::kDone)
      return Fail(Path(temp) + ": cannot be written (" + reason + "); nothing changed");
    return true;
  }

  FileResult RenameIntoPlace(const std::string& temp, const std::string& final_name,
                             std::string& reason, int limit_ms = -1) {
    const std::string from = Path(temp), to = Path(final_name);
    FileResult result = Retrying(
        [&](std::string& why) { return publish::RenameReplacing(from, to, why); }, reason,
        limit_ms);
    if (result == FileResult::kDone) publish::SyncDirectory(dir_);
    return result;
  }

  std::string Refused(const std::string& final_name, FileResult result,
                      const std::string& reason) const {
    if (result == FileResult::kBusy)
      return Path(final_name) + ": cannot be replaced: held open by another program for " +
             std::to_string(options_.busy_milliseconds / 1000.0).substr(0, 3) +
             " s (" + reason + ")";
    return Path(final_name) + ": cannot be replaced (" + reason + ")";
  }

  void RemoveQuietly(const std::string& name) {
    std::string ignored;
    Remove(name, ignored);
  }

  // Only the label changed: the overlay stays, the catalogue is replaced.
  PublishResult SwitchCatalogue() {
    std::string temp, reason;
    if (!WriteTemp(kCatalogueName, "tmp", files_.catalogue, temp)) return PublishResult::kFailed;
    if (Stop("catalogue written")) return PublishResult::kStopped;
    FileResult result = RenameIntoPlace(temp, kCatalogueName, reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(temp);
      Fail(Refused(kCatalogueName, result, reason) + "; nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("catalogue in place")) return PublishResult::kStopped;
    return PublishResult::kWritten;
  }

  PublishResult SwitchToNewOverlay() {
    const std::string& overlay = files_.overlay_name;
    std::string overlay_temp, catalogue_temp, reason;
    if (!WriteTemp(overlay, "tmp", files_.overlay, overlay_temp)) return PublishResult::kFailed;
    if (Stop("overlay written")) return PublishResult::kStopped;
    FileResult result = RenameIntoPlace(overlay_temp, overlay, reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(overlay_temp);
      Fail(Refused(overlay, result, reason) + "; nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("overlay in place")) return PublishResult::kStopped;
    // When the catalogue named this very overlay, it was empty or missing
    // (Decide): the new one stays whatever happens next.
    const bool repairing = overlay == old_overlay_name_;
    if (!WriteTemp(kCatalogueName, "tmp", files_.catalogue, catalogue_temp)) {
      if (!repairing) RemoveQuietly(overlay);
      return PublishResult::kFailed;
    }
    if (Stop("catalogue written")) return PublishResult::kStopped;
    result = RenameIntoPlace(catalogue_temp, kCatalogueName, reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(catalogue_temp);
      if (!repairing) RemoveQuietly(overlay);
      Fail(Refused(kCatalogueName, result, reason) + "; rolled back, nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("catalogue in place")) return PublishResult::kStopped;
    RemoveOldOverlay();
    if (Stop("old overlay removed")) return PublishResult::kStopped;
    return PublishResult::kWritten;
  }

  // After a grace time for lookups that read the old catalogue just before
  // the switch; one still holding it makes the removal wait, and one that
  // outlasts the wait leaves it to the next pack.
  void RemoveOldOverlay() {
    if (old_overlay_name_.empty() || old_overlay_name_ == files_.overlay_name) return;
    publish::SleepMilliseconds(options_.grace_milliseconds);
    std::string reason;
    FileResult result = Remove(old_overlay_name_, reason);
    if (result == FileResult::kDone) {
      publish::SyncDirectory(dir_);
    } else if (result != FileResult::kAbsent) {
      Note(Path(old_overlay_name_) + ": the old overlay could not be removed (" + reason +
           "); the next pack into " + dir_ + " removes it");
    }
  }

  // The same issue with other content, asked for: the old overlay is kept
  // as a copy until the new catalogue is in, so that a failure (or the
  // next pack, after a kill) can put it back.
  PublishResult ReplaceSameIssue() {
    const std::string& overlay = files_.overlay_name;
    std::string overlay_temp, backup, catalogue_temp, reason;
    if (!WriteTemp(overlay, "tmp", files_.overlay, overlay_temp)) return PublishResult::kFailed;
    if (Stop("overlay written")) return PublishResult::kStopped;
    if (from_record_ && ReadOldOverlay(reason) != FileResult::kDone) {
      RemoveQuietly(overlay_temp);
      Fail(Path(overlay) + ": cannot be read (" + reason + "); nothing changed");
      return PublishResult::kFailed;
    }
    if (!WriteTemp(overlay, "bak", old_overlay_, backup)) {
      RemoveQuietly(overlay_temp);
      return PublishResult::kFailed;
    }
    if (Stop("backup written")) return PublishResult::kStopped;
    if (!WriteTemp(kCatalogueName, "tmp", files_.catalogue, catalogue_temp)) {
      RemoveQuietly(overlay_temp);
      RemoveQuietly(backup);
      return PublishResult::kFailed;
    }
    if (Stop("catalogue written")) return PublishResult::kStopped;
    FileResult result = RenameIntoPlace(overlay_temp, overlay, reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(overlay_temp);
      RemoveQuietly(backup);
      RemoveQuietly(catalogue_temp);
      Fail(Refused(overlay, result, reason) + "; nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("overlay in place")) return PublishResult::kStopped;
    result = RenameIntoPlace(catalogue_temp, kCatalogueName, reason);
    if (result != FileResult::kDone) {
      std::string why;
      FileResult back = RenameIntoPlace(backup, overlay, why, 4 * options_.busy_milliseconds);
      // Kept otherwise: beside the copy it tells the next pack to put the
      // copy back.
      if (back == FileResult::kDone) RemoveQuietly(catalogue_temp);
      Fail(Refused(kCatalogueName, result, reason) +
           (back == FileResult::kDone
                ? "; the old overlay is back, nothing changed"
                : "; the old overlay could not be put back (" + why + "): the next pack into " +
                      dir_ + " puts it back"));
      return PublishResult::kFailed;
    }
    if (Stop("catalogue in place")) return PublishResult::kStopped;
    RemoveQuietly(backup);
    if (Stop("backup removed")) return PublishResult::kStopped;
    return PublishResult::kWritten;
  }

  const PackedFiles& files_;
  const PublishOptions& options_;
  std::string& error_;
  std::string dir_, token_;
  publish::FileLock lock_ = publish::kNoLock;
  bool has_catalogue_ = false, from_record_ = false;
  std::string old_catalogue_, old_overlay_name_, old_overlay_;
  std::int64_t old_overlay_size_ = -1;
  std::uint64_t old_overlay_fingerprint_ = 0;
};

}  // namespace

PublishResult PublishDataFiles(const PackedFiles& files, const std::string& directory,
                               const PublishOptions& options, std::string& error) {
  return Publisher(files, directory, options, error).Run();
}

bool WriteDataFiles(const PackedFiles& files, const std::string& directory,
                    std::string& error) {
  PublishOptions options;
  PublishResult result = PublishDataFiles(files, directory, options, error);
  return result == PublishResult::kWritten || result == PublishResult::kUnchanged;
}

}  // namespace pack
}  // namespace korva
