// SPDX-License-Identifier: MIT
#include "tools/korva/support/release_update.h"

#include <chrono>
#include <map>
#include <random>

#include "format/catalogue_grammar.h"
#include "examine/bounded_catalogue.h"
#include "pack/packed_files.h"
#include "pack/publisher.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/signatures.h"
#include "tools/korva/support/release_keys.h"

namespace korva {
namespace tool {
namespace {

// The start of every name an update writes beside the pair: its lock
// "korva-update-TOKEN.lck", held for the whole run, and its downloads
// "korva-update-TOKEN.FILE". The publisher's own temporaries are named
// otherwise, and it leaves these alone.
const char kTempStart[] = "korva-update-";
// Starts with a dot, just as a download's name has a dot after its token, so RemoveLeftovers can
// cut the token out of either kind of name at the first dot.
const char kLockEnd[] = ".lck";
const std::int64_t kLargestSignature = 1024;
// Where the installed pair came from, for korva info: "from URL",
// "key ID" and "installed TIME" lines.
const char kSourceRecordName[] = "KORVA.SRC";

// Twelve hex digits keep the names of runs that share a directory apart. The token holds no dot,
// which RemoveLeftovers relies on.
std::string RandomToken() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  const char digits[] = "0123456789abcdef";
  std::string token;
  for (int k = 0; k < 12; ++k) token += digits[random() % 16];
  return token;
}

// An empty directory is treated as if it ended in a slash, so the name stays relative instead of
// becoming a path at the root.
std::string Joined(const std::string& directory, const std::string& name) {
  const char last = directory.empty() ? '/' : directory.back();
  return directory + (last == '/' || last == '\\' ? "" : "/") + name;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test keeps the subtraction from wrapping when the text is shorter than `end`.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Carries one update from the publisher's address into the directory. Each step called by Run
// returns true to go on; false ends the run, and the step has by then set the outcome in the
// report. False is not always a failure: CompareIssues also stops the run when there is nothing to
// install. The request and the report are held by reference and must outlive the object. The token
// ties this run's lock to its downloads.
class Updater {
 public:
  Updater(const UpdateRequest& request, UpdateReport& report)
      : request_(request), report_(report), token_(RandomToken()) {}
  // Downloads go first and the lock last: another run takes a free lock as proof that the files
  // with this token are abandoned. A file that cannot be removed here is left for a later run's
  // RemoveLeftovers.
  ~Updater() {
    for (const std::string& temp : temps_) {
      std::string ignored;
      Files().RemoveFile(temp, ignored);
    }
    if (lock_ != kNoLock) Files().UnlockFile(LockPath(token_), lock_);
  }

  // The signature is checked before the manifest is parsed, so its fields come only from signed
  // bytes. No part of the pair is downloaded until the issue and the tool version have passed, and
  // nothing is published until both files match their digests.
  void Run() {
    ReadInstalledIssue();
    std::string manifest_bytes, signature_bytes;
    if (!Fetch("fetch manifest", kManifestName, kLargestManifest, manifest_bytes)) return;
    if (!Fetch("fetch signature", kSignatureName, kLargestSignature, signature_bytes)) return;
    if (!VerifyManifest(manifest_bytes, signature_bytes)) return;
    if (!ReadManifest(manifest_bytes)) return;
    if (!CompareIssues(manifest_bytes, signature_bytes)) return;
    if (!CheckToolVersion()) return;
    // Stands after the tool version check, so a check-only run fails when this tool is too old for
    // the newer issue. It stands before PrepareDirectory, so such a run neither makes the
    // directory nor takes a lock.
    if (request_.check_only) {
      report_.outcome = UpdateOutcome::kNewerAvailable;
      return;
    }
    if (!PrepareDirectory()) return;
    pack::PackedFiles files;
    for (std::size_t i = 0; i < report_.offered.files.size(); ++i) {
      std::string bytes;
      const ReleasedFile& file = report_.offered.files[i];
      if (!Download(file, bytes)) return;
      // ReadManifest made sure that file 0 is the catalogue and file 1 the overlay. Both are held
      // whole in memory until they are published.
      if (i == 0) files.catalogue = bytes;
      else files.overlay = bytes;
    }
    if (!CheckPair(files)) return;
    if (!Install(files)) return;
    report_.outcome = UpdateOutcome::kInstalled;
    // The outcome is already set: a failure to keep these files adds a warning and leaves the
    // install standing.
    KeepManifest(manifest_bytes, signature_bytes);
  }

 private:
  bool Fail(const std::string& step, const std::string& error) {
    report_.outcome = UpdateOutcome::kFailed;
    report_.step = step;
    report_.error = error;
    return false;
  }
  void Note(const std::string& text) const {
    if (request_.note) request_.note(text);
  }
  std::string Path(const std::string& name) const { return Joined(request_.directory, name); }
  std::string LockPath(const std::string& token) const {
    return Path(kTempStart + token + kLockEnd);
  }
  std::string TempPath(const std::string& name) const {
    return Path(kTempStart + token_ + "." + name);
  }

  // Any status but kRead leaves has_installed as it was; while that is false, CompareIssues lets
  // every issue through.
  void ReadInstalledIssue() {
    inspect::CatalogueFile catalogue;
    inspect::ReadCatalogueBounded(Path(kCatalogueName), catalogue);
    if (catalogue.status != inspect::CatalogueRead::kRead) return;
    report_.has_installed = true;
    report_.installed_issue = catalogue.values.IssueNumber;
  }

  // `most` caps the answer: a fixed limit for the manifest and the signature, the size from the
  // signed manifest for the pair's files.
  HttpRequest RequestFor(const std::string& name, std::int64_t most) const {
    HttpRequest http;
    http.url = request_.address + "/" + name;
    http.most_bytes = most;
    http.connect_timeout_ms = request_.timeout_ms;
    http.stall_timeout_ms = request_.timeout_ms;
    http.trust_file = request_.trust_file;
    http.user_agent = "korva/" + request_.tool_version;
    if (request_.progress)
      http.progress = [this, name](std::int64_t done, std::int64_t total) {
        request_.progress(name, done, total);
      };
    return http;
  }

  // Keeps the answer in memory, since the manifest and signature are needed before the directory
  // is prepared and locked.
  bool Fetch(const std::string& step, const std::string& name, std::int64_t most,
             std::string& bytes) {
    std::string error;
    if (GetUrlIntoMemory(RequestFor(name, most), bytes, error) != HttpResult::kDone)
      return Fail(step, error);
    return true;
  }

  // Every key trusted: each *.pub of the key directories (one that cannot
  // be read is said and skipped), and each --key file (which must be good).
  bool TrustedKeys(std::vector<PublicKey>& keys, std::vector<std::string>& sources) {
    for (const std::string& directory : request_.key_directories) {
      std::vector<std::string> names;
      // A directory that cannot be listed adds neither keys nor a warning, but KeyPlaces still
      // names it when no key matches.
      if (!Files().ListFiles(directory, names)) continue;
      for (const std::string& name : names) {
        if (!EndsWith(name, ".pub")) continue;
        PublicKey key;
        std::string error;
        if (!ReadKey(Joined(directory, name), key, error)) {
          report_.warnings.push_back(error + "; key skipped");
          continue;
        }
        keys.push_back(key);
        // `keys` and `sources` grow together, so one index gives a key and the path to name in a
        // message.
        sources.push_back(Joined(directory, name));
      }
    }
    for (const std::string& file : request_.key_files) {
      PublicKey key;
      std::string error;
      // A key file given by name ends the run when it is bad, even if another key would match the
      // signature.
      if (!ReadKey(file, key, error)) return Fail("verify signature", error);
      keys.push_back(key);
      sources.push_back(file);
    }
    return true;
  }

  static bool ReadKey(const std::string& path, PublicKey& key, std::string& error) {
    std::string bytes, reason;
    if (Files().ReadWholeFile(path, kLargestKeyFile, bytes, reason) != FileResult::kDone) {
      error = path + ": cannot be read (" + reason + ")";
      return false;
    }
    // VerifyManifest picks keys by id alone, so it depends on this parse to tie the id to the
    // point.
    if (!ParsePublicKey(bytes, key, reason)) {
      error = path + ": not a korva public key (" + reason + ")";
      return false;
    }
    return true;
  }

  // Lists the places in the order TrustedKeys reads them, whether or not a key was found there.
  std::string KeyPlaces() const {
    std::string places;
    for (const std::string& directory : request_.key_directories)
      places += (places.empty() ? "" : ", ") + directory;
    for (const std::string& file : request_.key_files)
      places += (places.empty() ? "" : ", ") + file;
    return places.empty() ? "none" : places;
  }

  bool VerifyManifest(const std::string& manifest, const std::string& signature_bytes) {
    const std::string step = "verify signature";
    ReleaseSignature signature;
    std::string error;
    if (!ParseReleaseSignature(signature_bytes, signature, error))
      return Fail(step, request_.address + "/" + kSignatureName + ": not a korva signature (" +
                            error + ")");
    std::vector<PublicKey> keys;
    std::vector<std::string> sources;
    if (!TrustedKeys(keys, sources)) return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The id in the signature file only selects a key. The first key with that id decides: if
      // its check does not succeed, the run ends without trying others.
      if (keys[i].id != signature.key_id) continue;
      std::string reason;
      switch (VerifySignature(keys[i].point, manifest, signature.bytes, reason)) {
        case SignatureCheck::kValid:
          // ReadManifest compares this id with the one inside the manifest, and KeepManifest
          // records it.
          report_.key_id = signature.key_id;
          return true;
        case SignatureCheck::kInvalid:
          return Fail(step, request_.address + "/" + kManifestName +
                                ": BAD SIGNATURE: the signature does not match the manifest "
                                "for key " + signature.key_id + " (" + sources[i] +
                                "); the release may have been tampered with");
        case SignatureCheck::kFailed:
          return Fail(step, "the signature cannot be checked: " + reason);
      }
    }
    return Fail(step, request_.address + "/" + kSignatureName + ": signed by key " +
                          signature.key_id + ", which is not trusted (trusted keys come from: " +
                          KeyPlaces() + ")");
  }

  bool ReadManifest(const std::string& bytes) {
    std::string error;
    if (!ParseReleaseManifest(bytes, report_.offered, error))
      return Fail("read manifest", request_.address + "/" + kManifestName + ": " + error);
    // Set before the checks below, so the report marks the offered release as read even when they
    // refuse it.
    report_.offered_read = true;
    // The signature file names its key outside the signed bytes, the manifest inside them; the two
    // must agree.
    if (report_.offered.key_id != report_.key_id)
      return Fail("read manifest", request_.address + "/" + kManifestName + ": names key " +
                                       report_.offered.key_id + " but is signed by key " +
                                       report_.key_id);
    // The count is tested first so that both places exist when they are indexed.
    if (report_.offered.files.size() != 2 || report_.offered.files[0].name != kCatalogueName ||
        report_.offered.files[1].name != OverlayFileName(report_.offered.issue))
      return Fail("read manifest", request_.address + "/" + kManifestName +
                                       ": does not list KORMAN.REC and " +
                                       OverlayFileName(report_.offered.issue));
    return true;
  }

  // With 42 installed, 43 goes on and 42 is up to date. 41 goes on with allow_older; without it a
  // check-only run reports up to date and an installing run fails. With nothing installed, any
  // issue goes on.
  bool CompareIssues(const std::string& manifest, const std::string& signature) {
    if (!report_.has_installed) return true;
    const std::int32_t offered = report_.offered.issue, installed = report_.installed_issue;
    if (offered > installed) return true;
    if (offered < installed && request_.allow_older) return true;
    if (offered == installed) {
      report_.outcome = UpdateOutcome::kUpToDate;
      // A check-only run leaves the kept files alone, as it writes nothing to the directory.
      if (!request_.check_only) RefreshKeptManifest(manifest, signature);
      return false;
    }
    if (request_.check_only) {
      report_.outcome = UpdateOutcome::kUpToDate;
      return false;
    }
    return Fail("compare issues",
                "the publisher offers issue " + IssueTextOf(offered) + ", older than issue " +
                    IssueTextOf(installed) + " installed in " + request_.directory +
                    "; nothing changed (--allow-older installs it anyway)");
  }

  bool CheckToolVersion() {
    const std::string& lowest = report_.offered.lowest_tool;
    // `lowest` was parsed with the manifest; the request's tool_version must parse too for this
    // comparison to mean anything.
    if (CompareToolVersions(lowest, request_.tool_version) <= 0) return true;
    return Fail("check tool version",
                "issue " + IssueTextOf(report_.offered.issue) + " needs korva " + lowest +
                    " or newer to install; this is korva " + request_.tool_version +
                    ": update the korva package first; nothing changed");
  }

  // The directory made when missing, this run's lock taken, and what
  // killed updates left removed.
  bool PrepareDirectory() {
    const std::string step = "prepare directory";
    std::string reason;
    if (Files().MakeDirectories(request_.directory, reason) != FileResult::kDone)
      return Fail(step, request_.directory + ": not a directory, and cannot be made one");
    if (Files().TryLockFile(LockPath(token_), lock_, reason) != FileResult::kDone) {
      // The destructor unlocks whatever is not kNoLock, so a failed attempt must not leave another
      // value here.
      lock_ = kNoLock;
      return Fail(step, LockPath(token_) + ": cannot be made (" + reason + "); nothing changed");
    }
    RemoveLeftovers();
    return true;
  }

  // Another update's files are removed only when its lock can be taken:
  // then the update that made them is gone.
  void RemoveLeftovers() {
    std::vector<std::string> names;
    if (!Files().ListFiles(request_.directory, names)) return;
    // Grouped by token, so one attempt at a lock settles all the files of one run.
    std::map<std::string, std::vector<std::string>> by_token;
    for (const std::string& name : names) {
      // sizeof counts the closing NUL, so the prefix has 14 - 1 = 13 characters. For
      // "korva-update-0a1b2c3d4e5f.KORMAN.REC" the rest begins with the token, which ends at the
      // first dot.
      if (name.compare(0, sizeof(kTempStart) - 1, kTempStart) != 0) continue;
      const std::string rest = name.substr(sizeof(kTempStart) - 1);
      const std::string token = rest.substr(0, rest.find('.'));
      if (token.empty() || token == token_) continue;
      by_token[token].push_back(name);
    }
    for (const auto& entry : by_token) {
      FileLock lock = kNoLock;
      std::string reason;
      if (Files().TryLockFile(LockPath(entry.first), lock, reason) != FileResult::kDone) continue;
      for (const std::string& name : entry.second) {
        // This loop holds that lock at the moment, so its file is not removed from under it.
        if (EndsWith(name, kLockEnd)) continue;
        if (Files().RemoveFile(Path(name), reason) == FileResult::kDone)
          Note("removed " + Path(name) + ", left by an update that was stopped");
      }
      Files().UnlockFile(LockPath(entry.first), lock);
    }
  }

  // Fetches into a temporary file, reads it back, and checks the size before the digest, so a
  // short download is reported as a wrong size and not as a wrong hash. `bytes` is fit for use
  // only when this returns true.
  bool Download(const ReleasedFile& file, std::string& bytes) {
    const std::string step = "download " + file.name;
    const std::string temp = TempPath(file.name);
    // Noted before the transfer starts, so the destructor also removes a partial file.
    temps_.push_back(temp);
    std::string error;
    const HttpResult result = GetUrlIntoFile(RequestFor(file.name, file.size), temp, error);
    if (result == HttpResult::kTooLarge)
      return Fail(step, request_.address + "/" + file.name + ": the server sent more than the " +
                            std::to_string(file.size) + " bytes the manifest gives; nothing changed");
    if (result != HttpResult::kDone) return Fail(step, error + "; nothing changed");
    const std::string check = "check " + file.name;
    std::string reason;
    // The digest is taken over the bytes read back from disk, and the same string goes on to the
    // install, so what is published is what was hashed.
    if (Files().ReadWholeFile(temp, file.size, bytes, reason) != FileResult::kDone)
      return Fail(check, temp + ": cannot be read back (" + reason + "); nothing changed");
    if (static_cast<std::int64_t>(bytes.size()) != file.size)
      return Fail(check, request_.address + "/" + file.name + ": " +
                             std::to_string(bytes.size()) + " bytes downloaded, the manifest gives " +
                             std::to_string(file.size) + " (wrong size); nothing changed");
    std::string digest;
    if (!Sha256Digest(bytes, digest, reason))
      return Fail(check, "SHA-256 cannot be computed: " + reason);
    if (digest != file.sha256)
      return Fail(check, request_.address + "/" + file.name + ": SHA-256 " + HexOf(digest) +
                             " is not the manifest's " + HexOf(file.sha256) +
                             " (wrong hash: damaged or tampered with); nothing changed");
    return true;
  }

  // The digests show that the files are the ones listed; this shows that the catalogue itself
  // carries the manifest's issue. When the two agree, overlay_name is also the name ReadManifest
  // required of the second file.
  bool CheckPair(pack::PackedFiles& files) {
    ParseCatalogueText(files.catalogue, files.values);
    files.overlay_name = OverlayFileName(files.values.IssueNumber);
    if (files.values.IssueNumber != report_.offered.issue)
      return Fail("check KORMAN.REC", "the release's KORMAN.REC holds issue " +
                                          IssueTextOf(files.values.IssueNumber) +
                                          ", the manifest gives " +
                                          IssueTextOf(report_.offered.issue) + "; nothing changed");
    return true;
  }

  bool Install(const pack::PackedFiles& files) {
    pack::PublishOptions options;
    options.replace_same_issue = false;
    options.note = request_.note;
    std::string error;
    const pack::PublishResult result =
        pack::PublishDataFiles(files, request_.directory, options, error);
    // Only kFailed ends the run; the other results count as installed.
    if (result == pack::PublishResult::kFailed) return Fail("install", error);
    return true;
  }

  // KORVA.MAN, KORVA.SIG and the record of where they came from, each
  // replaced whole.
  void KeepManifest(const std::string& manifest, const std::string& signature) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::string source = "from " + request_.address + "/" + kManifestName + "\nkey " +
                               report_.key_id + "\ninstalled " + FormatUtcTime(now) + "\n";
    const std::pair<const char*, const std::string*> kept[] = {
        {kManifestName, &manifest}, {kSignatureName, &signature}, {kSourceRecordName, &source}};
    for (const auto& file : kept) {
      std::string error, warning;
      const std::string& bytes = *file.second;
      // The writer only refers to the bytes, which stay alive in this function or its caller while
      // ReplaceUserFile runs.
      const FileWriter write = [&bytes](const ByteSink& sink) {
        return sink(bytes.data(), bytes.size());
      };
      if (!Files().ReplaceUserFile(Path(file.first), write, error, warning)) {
        report_.warnings.push_back(error + " (the new pair is installed; korva info cannot "
                                           "tell where it came from until the next update)");
        return;
      }
    }
  }

  // Up to date, but the manifest beside the pair is not the publisher's (an
  // update killed just after its switch): kept anew when the pair in place
  // is the one it describes.
  void RefreshKeptManifest(const std::string& manifest, const std::string& signature) {
    // The read's result is not looked at: only bytes equal to the publisher's manifest count as
    // already kept.
    std::string kept, reason;
    Files().ReadWholeFile(Path(kManifestName), kLargestManifest, kept, reason);
    if (kept == manifest) return;
    // An equal issue number does not show that the pair is the publisher's, so both files must
    // match their digests. If one does not, nothing is written and the outcome stays kUpToDate.
    for (const ReleasedFile& file : report_.offered.files) {
      std::string bytes, digest;
      if (Files().ReadWholeFile(Path(file.name), file.size, bytes, reason) != FileResult::kDone ||
          !Sha256Digest(bytes, digest, reason) || digest != file.sha256)
        return;
    }
    KeepManifest(manifest, signature);
    Note("kept the publisher's manifest of issue " + IssueTextOf(report_.offered.issue) +
         " beside the pair in " + request_.directory);
  }

  const UpdateRequest& request_;
  UpdateReport& report_;
  std::string token_;
  // Stays kNoLock until PrepareDirectory has the lock, so a run that ends earlier releases
  // nothing.
  FileLock lock_ = kNoLock;
  std::vector<std::string> temps_;
};

}  // namespace

UpdateReport RunUpdate(const UpdateRequest& request) {
  UpdateReport report;
  // The Updater is a temporary destroyed at the end of this statement, so its downloads are
  // cleared and its lock is released before the report is returned.
  Updater(request, report).Run();
  return report;
}

}  // namespace tool
}  // namespace korva
