// SPDX-License-Identifier: MIT
#include "pack/publisher.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <cstdio>

#include "data/catalogue.h"
#include "format/field_packing.h"
#include "platform/file_system.h"

namespace korva {
namespace pack {

const char kPackLockName[] = "KORMAN.LCK";
const char kPackRecordName[] = "KORMAN.PUB";

namespace {


// Temporary names are "<final name>.korva-<token>.<kind>": ".tmp" for a
// new file not yet renamed into place; for a same-issue replacement,
// "KORMAN.REC.korva-<token>.bak", the catalogue in place when it began,
// and "<overlay>.korva-<token>.bak", the copy of the overlay it replaces
// (made as ".part" and renamed once whole). Names ending ".new" and ".old"
// were left by packers before this one. Only a pack holding the lock
// writes them, so any found under the lock were left by a pack that died.
const char kTempMark[] = ".korva-";

// The most a catalogue can be (a longer one is no catalogue korva wrote,
// and no lookup reads past it), and the most this packer's record can be.
const std::int64_t kMostCatalogueBytes = 1 << 20;
const std::int64_t kMostRecordBytes = 4 * kMostCatalogueBytes;
const std::size_t kHeaderBlockBytes = 56;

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
  return leftover.kind == "tmp" || leftover.kind == "bak" || leftover.kind == "part" ||
         leftover.kind == "new" || leftover.kind == "old";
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
  if (overlay.size() < kHeaderBlockBytes) return "";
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
//
// A stamp alone (size and time) would take an overlay of the same size
// renamed in with its time set back for the one written; so the record
// also keeps which file each name led to (its number on the volume and
// the time its entry changed, learnt without opening it for data). A
// record of an earlier form, without them, tells nothing: the files are
// read. Where reading stands in no lookup's way, the files are always
// compared by content and the record is not trusted at all.
struct PackRecord {
  std::string catalogue;
  FileStamp catalogue_stamp;
  FileIdentity catalogue_identity;
  std::string overlay_name;
  FileStamp overlay_stamp;
  FileIdentity overlay_identity;
  std::uint64_t overlay_fingerprint = 0;
};

std::string FormatIdentity(const FileIdentity& identity) {
  return std::to_string(identity.volume) + " " + std::to_string(identity.number) + " " +
         std::to_string(identity.changed);
}

std::string FormatRecord(const PackRecord& record) {
  std::ostringstream out;
  out << "Korva pack record: the pair korva pack last wrote here; lookups do not read it.\n"
      << "catalogue " << record.catalogue_stamp.size << " " << record.catalogue_stamp.modified
      << " " << Hex(record.catalogue) << "\n"
      << "overlay " << record.overlay_name << " " << record.overlay_stamp.size << " "
      << record.overlay_stamp.modified << " " << record.overlay_fingerprint << "\n"
      << "files " << FormatIdentity(record.catalogue_identity) << " "
      << FormatIdentity(record.overlay_identity) << "\n";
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
  FileIdentity& c = record.catalogue_identity;
  FileIdentity& o = record.overlay_identity;
  if (!(in >> word) || word != "files" ||
      !(in >> c.volume >> c.number >> c.changed >> o.volume >> o.number >> o.changed))
    return false;  // an earlier form: what is in place is unknown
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
    bool stopped = false;
    if (CleanUpLeftovers(stopped)) {
      // An overlay was put back: what is in place is read again.
      ForgetCurrentPair();
      if (!ReadCurrentCatalogue()) return PublishResult::kFailed;
    }
    if (stopped) return PublishResult::kStopped;
    if (!unfinished_.empty()) {
      Fail(unfinished_);
      return PublishResult::kFailed;
    }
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
    const PathKind kind = Files().KindOfPath(dir_);
    if (kind == PathKind::kDirectory) return true;
    if (kind != PathKind::kMissing) return Fail(dir_ + ": not a directory");
    std::string reason;
    if (Files().MakeDirectories(dir_, reason) != FileResult::kDone)
      return Fail(dir_ + ": cannot be created (" + reason + ")");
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
      Files().SleepMilliseconds(wait);
      waited += wait;
      wait = std::min(wait * 2, 20);
    }
  }

  bool TakeLock() {
    const std::string path = Path(kPackLockName);
    std::string reason;
    int waited = 0;
    for (;;) {
      FileResult result = Files().TryLockFile(path, lock_, reason);
      if (result == FileResult::kDone) return true;
      if (result != FileResult::kBusy)
        return Fail(path + ": cannot be taken as the lock of korva pack (" + reason +
                    "); nothing written");
      if (waited >= options_.lock_wait_milliseconds)
        return Fail(dir_ + ": another korva pack is writing into this directory (" +
                    path + " stayed locked for " +
                    std::to_string(options_.lock_wait_milliseconds / 1000) +
                    " s); nothing written");
      if (waited == 0) Note("waiting for another korva pack into " + dir_ + " to finish");
      Files().SleepMilliseconds(50);
      waited += 50;
    }
  }
  void ReleaseLock() {
    Files().UnlockFile(Path(kPackLockName), lock_);
    lock_ = kNoLock;
  }

  // The catalogue in place now, if any, and the overlay it names: from
  // the record when the files are as it left them, else from the files.
  bool ReadCurrentCatalogue() {
    if (Files().ReadsStandInLookupsWay() && ReadRecord()) return true;
    std::string reason;
    const std::string path = Path(kCatalogueName);
    FileResult result = ReadCatalogueFile(path, old_catalogue_, reason);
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

  FileResult ReadCatalogueFile(const std::string& path, std::string& bytes,
                               std::string& reason) {
    return Retrying(
        [&](std::string& why) {
          return Files().ReadWholeFile(path, kMostCatalogueBytes, bytes, why);
        },
        reason);
  }

  void ForgetCurrentPair() {
    has_catalogue_ = from_record_ = false;
    old_catalogue_.clear();
    old_overlay_name_.clear();
    old_overlay_size_ = -1;
    old_overlay_fingerprint_ = 0;
  }

  bool ReadRecord() {
    std::string text, reason;
    PackRecord record;
    const FileResult read =
        Files().ReadWholeFile(Path(kPackRecordName), kMostRecordBytes, text, reason);
    if (read != FileResult::kDone) {
      if (read != FileResult::kAbsent)
        Note(Path(kPackRecordName) + ": not used (" + reason + "); the data files are read");
      return false;
    }
    if (!ParseRecord(text, record)) return false;
    FileStamp catalogue, overlay;
    FileIdentity catalogue_identity, overlay_identity;
    if (!Files().StampOfFile(Path(kCatalogueName), catalogue) ||
        !(catalogue == record.catalogue_stamp) ||
        !Files().StampOfFile(Path(record.overlay_name), overlay) ||
        !(overlay == record.overlay_stamp) ||
        !Files().IdentityOfFile(Path(kCatalogueName), catalogue_identity) ||
        !(catalogue_identity == record.catalogue_identity) ||
        !Files().IdentityOfFile(Path(record.overlay_name), overlay_identity) ||
        !(overlay_identity == record.overlay_identity))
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
    if (!Files().StampOfFile(Path(kCatalogueName), record.catalogue_stamp) ||
        !Files().StampOfFile(Path(files_.overlay_name), record.overlay_stamp) ||
        !Files().IdentityOfFile(Path(kCatalogueName), record.catalogue_identity) ||
        !Files().IdentityOfFile(Path(files_.overlay_name), record.overlay_identity))
      return;
    const std::string temp = Temp(kPackRecordName, "tmp");
    std::string reason;
    if (Files().WriteNewFile(Path(temp), FormatRecord(record), reason) != FileResult::kDone)
      return;
    if (RenameIntoPlace(temp, kPackRecordName, reason) != FileResult::kDone) RemoveQuietly(temp);
  }

  FileResult Remove(const std::string& name, std::string& reason, int limit_ms = -1) {
    const std::string path = Path(name);
    return Retrying([&](std::string& why) { return Files().RemoveFile(path, why); }, reason,
                    limit_ms);
  }

  // What killed packs left: temporary files, a same-issue replacement cut
  // short (its copy of the old overlay is put back when the catalogue in
  // place is still the one it began with), and overlays no catalogue
  // names any more that this packer wrote or a lookup created empty.
  // Overlays of other origin are left alone. Every step can be cut short
  // in turn: a copy is put back before what tells that it must be is
  // removed, and the record of a replacement goes last. True when an
  // overlay was put back.
  bool CleanUpLeftovers(bool& stopped) {
    std::vector<std::string> names;
    if (!Files().ListFiles(dir_, names)) return false;
    std::sort(names.begin(), names.end());
    std::map<std::string, std::vector<Leftover>> by_token;
    for (const std::string& name : names) {
      Leftover leftover;
      if (ParseLeftover(name, leftover)) by_token[leftover.token].push_back(leftover);
    }
    bool restored = false;
    for (const auto& token : by_token) {
      if (CleanUpToken(token.second, restored, stopped) && stopped) return restored;
      if (!unfinished_.empty()) return restored;
    }
    RemoveOrphanedOverlays(names);
    return restored;
  }

  // One killed pack's leftovers. True when the pack was stopped (test seam).
  bool CleanUpToken(const std::vector<Leftover>& leftovers, bool& restored, bool& stopped) {
    const Leftover* journal = nullptr;
    bool catalogue_pending = false;
    for (const Leftover& leftover : leftovers) {
      if (leftover.final_name == kCatalogueName && leftover.kind == "bak") journal = &leftover;
      if (leftover.final_name == kCatalogueName && leftover.kind == "tmp") catalogue_pending = true;
    }
    std::string reason;
    for (const Leftover& leftover : leftovers) {
      if (leftover.kind != "bak" || &leftover == journal) continue;
      Backup fate = FateOfBackup(journal, catalogue_pending);
      if (fate == Backup::kUnknown && journal) {
        // Packing on could copy a mixed pair's overlay as the next one to
        // put back: nothing is written until this one is undone.
        unfinished_ = Path(leftover.name) + ": a same-issue replacement that did not finish " +
                      "cannot be undone (" + Path(journal->name) + " or " + kCatalogueName +
                      " cannot be read); nothing written: make both readable, or move the two copies "
                      "away once the pair in place is known to be right";
        return false;
      }
      if (fate == Backup::kUnknown) {
        Note("kept " + leftover.name + " and the files beside it: a same-issue replacement " +
             "did not finish, and which overlay belongs to " + kCatalogueName +
             " cannot be told; pack the list again with --replace-same-issue");
        return false;
      }
      if (fate == Backup::kPutBack) {
        const std::string from = Path(leftover.name), to = Path(leftover.final_name);
        if (Retrying([&](std::string& why) { return Files().RenameReplacing(from, to, why); },
                     reason) != FileResult::kDone) {
          unfinished_ = Path(leftover.final_name) + ": the overlay could not be put back from " +
                        leftover.name + " (" + reason + "); nothing written, the next pack into " +
                        dir_ + " tries again";
          return false;
        }
        Files().SyncDirectory(dir_);
        restored = true;
        Note("put back " + leftover.final_name + " from " + leftover.name +
             ", left by a pack that did not finish");
        if ((stopped = Stop("backup put back"))) return true;
        continue;
      }
      if (Remove(leftover.name, reason) == FileResult::kDone) {
        Files().SyncDirectory(dir_);
        Note("removed " + leftover.name + ", left by a pack that did not finish");
      }
      if ((stopped = Stop("leftover removed"))) return true;
    }
    for (const Leftover& leftover : leftovers) {
      if (leftover.kind == "bak") continue;
      if (leftover.kind == "old" && leftover.final_name == old_overlay_name_ &&
          Files().SizeOfFile(Path(old_overlay_name_)) <= 0) {
        // An earlier packer's copy of the overlay the catalogue names, when
        // that overlay went missing.
        const std::string from = Path(leftover.name), to = Path(leftover.final_name);
        if (Retrying([&](std::string& why) { return Files().RenameReplacing(from, to, why); },
                     reason) == FileResult::kDone) {
          Files().SyncDirectory(dir_);
          restored = true;
          Note("put back " + leftover.final_name + " from " + leftover.name +
               ", left by a pack that did not finish");
          continue;
        }
      }
      if (Remove(leftover.name, reason) == FileResult::kDone) {
        Files().SyncDirectory(dir_);
        Note("removed " + leftover.name + ", left by a pack that did not finish");
      }
      if ((stopped = Stop("leftover removed"))) return true;
    }
    if (journal) {
      if (Remove(journal->name, reason) == FileResult::kDone) Files().SyncDirectory(dir_);
      if ((stopped = Stop("journal removed"))) return true;
    }
    return false;
  }

  enum class Backup { kPutBack, kRemove, kUnknown };

  // A replacement's copy of the old overlay goes back when the catalogue
  // in place is still the one the replacement began with (the new overlay
  // may be in place under it), and may go once a new catalogue is in (the
  // new overlay went in before it). Packers before this one left no
  // catalogue copy: theirs goes back while their new catalogue waits
  // beside it. A copy without either proves nothing and is kept.
  Backup FateOfBackup(const Leftover* journal, bool catalogue_pending) {
    if (!journal) return catalogue_pending ? Backup::kPutBack : Backup::kUnknown;
    std::string began, now, reason;
    if (ReadCatalogueFile(Path(journal->name), began, reason) != FileResult::kDone)
      return Backup::kUnknown;
    FileResult result = ReadCatalogueFile(Path(kCatalogueName), now, reason);
    if (result == FileResult::kAbsent) return Backup::kPutBack;
    if (result != FileResult::kDone) return Backup::kUnknown;
    return now == began ? Backup::kPutBack : Backup::kRemove;
  }

  // Overlays no catalogue names: this packer's (known by the format name
  // in their first block, never read further) and empty ones a lookup
  // made.
  void RemoveOrphanedOverlays(const std::vector<std::string>& names) {
    std::string reason;
    for (const std::string& name : names) {
      if (!IsOverlayName(name) || name == old_overlay_name_) continue;
      std::string start;
      if (Files().ReadFileStart(Path(name), kHeaderBlockBytes, start, reason) !=
          FileResult::kDone)
        continue;
      if (!start.empty() && FormatNameOf(start) != kOverlayFormatName) continue;
      if (Remove(name, reason, 200) == FileResult::kDone)
        Note("removed " + name + (start.empty() ? ", an empty overlay" : ", an overlay") +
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
      const std::int64_t size = Files().SizeOfFile(path);
      if (size == 0) return Mode::kNewOverlay;  // nothing that answers to replace
      FileResult result = Retrying(
          [&](std::string& why) { return Files().FileHolds(path, files_.overlay, same, why); },
          reason);
      if (result == FileResult::kAbsent) return Mode::kNewOverlay;
      if (result != FileResult::kDone) {
        Fail(path + ": cannot be read (" + reason + "); nothing written");
        return Mode::kRefused;
      }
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

  bool WriteTemp(const std::string& final_name, const char* kind, const std::string& bytes,
                 std::string& temp) {
    temp = Temp(final_name, kind);
    std::string reason;
    if (Files().WriteNewFile(Path(temp), bytes, reason) != FileResult::kDone)
      return Fail(Path(temp) + ": cannot be written (" + reason + "); nothing changed");
    return true;
  }

  FileResult RenameIntoPlace(const std::string& temp, const std::string& final_name,
                             std::string& reason, int limit_ms = -1) {
    const std::string from = Path(temp), to = Path(final_name);
    FileResult result = Retrying(
        [&](std::string& why) { return Files().RenameReplacing(from, to, why); }, reason,
        limit_ms);
    if (result == FileResult::kDone) Files().SyncDirectory(dir_);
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
    Files().SleepMilliseconds(options_.grace_milliseconds);
    std::string reason;
    FileResult result = Remove(old_overlay_name_, reason);
    if (result == FileResult::kDone) {
      Files().SyncDirectory(dir_);
    } else if (result != FileResult::kAbsent) {
      Note(Path(old_overlay_name_) + ": the old overlay could not be removed (" + reason +
           "); the next pack into " + dir_ + " removes it");
    }
  }

  // The same issue with other content, asked for. Before anything is
  // renamed, the catalogue in place is kept as a copy ("KORMAN.REC...bak")
  // and then the old overlay (copied whole under another name first): as
  // long as the catalogue copy is there, the next pack after a kill
  // compares it with the catalogue in place and puts the old overlay back
  // if the new catalogue is not in yet.
  PublishResult ReplaceSameIssue() {
    const std::string& overlay = files_.overlay_name;
    std::string overlay_temp, journal, part, catalogue_temp, reason;
    const std::string backup = Temp(overlay, "bak");
    if (!WriteTemp(overlay, "tmp", files_.overlay, overlay_temp)) return PublishResult::kFailed;
    if (Stop("overlay written")) return PublishResult::kStopped;
    // The catalogue in place, as read (or as the record proved it) before
    // the clean-up and read again after any overlay was put back.
    if (!WriteTemp(kCatalogueName, "bak", old_catalogue_, journal)) {
      RemoveQuietly(overlay_temp);
      return PublishResult::kFailed;
    }
    if (Stop("catalogue copied")) return PublishResult::kStopped;
    part = Temp(overlay, "part");
    FileResult result = Retrying(
        [&](std::string& why) { return Files().CopyToNewFile(Path(overlay), Path(part), why); },
        reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(overlay_temp);
      RemoveQuietly(journal);
      Fail(Path(overlay) + ": cannot be copied to " + Path(part) + " (" + reason +
           "); nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("backup written")) return PublishResult::kStopped;
    result = RenameIntoPlace(part, backup, reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(part);
      RemoveQuietly(overlay_temp);
      RemoveQuietly(journal);
      Fail(Path(backup) + ": cannot be made (" + reason + "); nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("backup in place")) return PublishResult::kStopped;
    if (!WriteTemp(kCatalogueName, "tmp", files_.catalogue, catalogue_temp)) {
      RemoveQuietly(overlay_temp);
      RemoveQuietly(backup);
      RemoveQuietly(journal);
      return PublishResult::kFailed;
    }
    if (Stop("catalogue written")) return PublishResult::kStopped;
    result = RenameIntoPlace(overlay_temp, overlay, reason);
    if (result != FileResult::kDone) {
      RemoveQuietly(overlay_temp);
      RemoveQuietly(backup);
      RemoveQuietly(catalogue_temp);
      RemoveQuietly(journal);
      Fail(Refused(overlay, result, reason) + "; nothing changed");
      return PublishResult::kFailed;
    }
    if (Stop("overlay in place")) return PublishResult::kStopped;
    result = RenameIntoPlace(catalogue_temp, kCatalogueName, reason);
    if (result != FileResult::kDone) {
      std::string why;
      FileResult back = RenameIntoPlace(backup, overlay, why, 4 * options_.busy_milliseconds);
      // Kept otherwise: the catalogue copy tells the next pack to put the
      // overlay copy back.
      if (back == FileResult::kDone) {
        RemoveQuietly(catalogue_temp);
        RemoveQuietly(journal);
      }
      Fail(Refused(kCatalogueName, result, reason) +
           (back == FileResult::kDone
                ? "; the old overlay is back, nothing changed"
                : "; the old overlay could not be put back (" + why + "): the next pack into " +
                      dir_ + " puts it back"));
      return PublishResult::kFailed;
    }
    if (Stop("catalogue in place")) return PublishResult::kStopped;
    RemoveQuietly(backup);
    Files().SyncDirectory(dir_);
    if (Stop("backup removed")) return PublishResult::kStopped;
    RemoveQuietly(journal);
    if (Stop("catalogue copy removed")) return PublishResult::kStopped;
    return PublishResult::kWritten;
  }

  const PackedFiles& files_;
  const PublishOptions& options_;
  std::string& error_;
  std::string dir_, token_;
  std::string unfinished_;  // a replacement's leftovers that could not be undone
  FileLock lock_ = kNoLock;
  bool has_catalogue_ = false, from_record_ = false;
  std::string old_catalogue_, old_overlay_name_;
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
