#include "tools/korva/library_answer.h"

#include <memory>

#include "api/korva.h"
#include "data/catalogue.h"
#include "data/overlay_layout.h"
#include "lookup/lookup_driver.h"
#include "platform/platform.h"

namespace korva {
namespace tool {
namespace {

// Room for the title line's fixed words and issue, the messages' fixed
// words and a directory of any length the system allows.
const std::size_t kFixedRoom = 64 * 1024;
// Longest line one entry can give: " " + a 16-character key + " is NOT
// via " + a 63-character text-block route rewritten with the key in front
// + "." + CR LF is well under this.
const std::size_t kLineRoom = 192;

std::int64_t SizeOf(const std::string& name, std::string* content) {
  FileHandle file = Os().OpenExistingExclusive(name);
  if (file == kNoFile) return 0;
  std::int64_t size = Os().FileSize(file);
  if (content) {
    char chunk[4096];
    std::size_t got;
    while ((got = Os().ReadNext(file, chunk, sizeof chunk)) > 0)
      content->append(chunk, got);
  }
  Os().Close(file);
  return size;
}

// The Answer buffer, made once and reused by every lookup of the run. The
// bound can be hundreds of megabytes for a big list, but it is left
// uninitialised: pages the library never writes are never touched, so the
// bound costs address space, not memory or time.
char* AnswerBuffer(std::size_t capacity) {
  static std::unique_ptr<char[]> buffer;
  static std::size_t size = 0;
  if (size < capacity) {
    buffer.reset();
    buffer.reset(new char[capacity]);
    size = capacity;
  }
  return buffer.get();
}

std::string WithSeparator(const std::string& directory) {
  std::string dir = directory;
  while (!dir.empty() && dir.back() == ' ') dir.pop_back();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

}  // namespace

Outcome OutcomeOf(const Answer& answer) {
  const std::string title(kAnswerTitle);
  bool titled = answer.text.compare(0, title.size(), title) == 0;
  switch (answer.result) {
    case 0:
      return Outcome::kNotFound;
    case KvErrNoDatabase:
      if (!titled) return Outcome::kNoDatabase;
      break;
    case KvErrBadOverlay:
      if (!titled) return Outcome::kBadOverlay;
      break;
    case KvErrNoCallsign:
      if (!titled) return Outcome::kNoCallsign;
      break;
  }
  return Outcome::kFound;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kFound: return "found";
    case Outcome::kNotFound: return "not found";
    case Outcome::kNoDatabase: return "no database";
    case Outcome::kBadOverlay: return "bad overlay";
    case Outcome::kNoCallsign: return "no callsign";
  }
  return "";
}

std::string ProgramDirectory() {
  std::string path = Os().HostExecutablePath();
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::size_t AnswerCapacity(const std::string& directory) {
  std::string dir = WithSeparator(directory);
  std::string catalogue;
  std::int64_t catalogue_size = SizeOf(dir + kCatalogueName, &catalogue);
  std::int64_t overlay_size = 0;
  if (catalogue_size >= kCatalogueMinSize) {
    CatalogueValues values;
    ParseCatalogueText(catalogue, values);
    overlay_size = SizeOf(dir + OverlayFileName(values.IssueNumber), nullptr);
  }
  std::int64_t entries = overlay_size / kEntrySize + 2;
  return kFixedRoom + 2 * dir.size() + static_cast<std::size_t>(catalogue_size) +
         static_cast<std::size_t>(entries) * kLineRoom;
}

Answer LookUp(const LibraryBinding& korva, const std::string& callsign, bool full,
              std::size_t capacity) {
  char* buffer = AnswerBuffer(capacity);
  buffer[0] = '\0';  // the library reads the buffer's text before it writes
  Answer answer;
  answer.result = full ? korva.KvFindFull(callsign.c_str(), buffer)
                       : korva.KvFindMgr(callsign.c_str(), buffer);
  answer.text.assign(buffer);
  return answer;
}

std::vector<std::string> AnswerLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace tool
}  // namespace korva
