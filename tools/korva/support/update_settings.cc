// SPDX-License-Identifier: MIT
#include "tools/korva/support/update_settings.h"

#include "location/data_directory_search.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/library_answer.h"

namespace korva {
namespace tool {
namespace {

bool IsAbsolute(const std::string& path) {
  // A drive letter needs its separator: "C:\x" is absolute, "C:x" is not.
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         (path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\'));
}

// An unset variable and an empty one both come back as "", and the callers treat them alike.
std::string Environment(const char* name) {
  std::string value;
  Os().EnvironmentValue(name, value);
  return value;
}

std::string WithoutFinalSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// The first line of `path`, blanks around it trimmed; "" when unreadable.
std::string FirstLineOf(const std::string& path) {
  std::string bytes, reason;
  // Any result but kDone counts as no setting, so the choice of address moves on without an error.
  if (Files().ReadWholeFile(path, 64 * 1024, bytes, reason) != FileResult::kDone) return "";
  // Cutting at either '\r' or '\n' handles both kinds of line ending; with neither, the whole
  // content is the line.
  std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
  const std::size_t start = line.find_first_not_of(" \t");
  const std::size_t end = line.find_last_not_of(" \t");
  // For "  ab " start is 2 and end is 3, giving two characters. A line of blanks only gives "", as
  // if nothing were set.
  return start == std::string::npos ? "" : line.substr(start, end - start + 1);
}

}  // namespace

std::string UserConfigDirectory() {
  // Systems without shared data directories are handled as Windows here, and the callers choose
  // their separator by the same test, so the two must stay in step.
  if (!Os().HasSharedDataDirectories()) {
    const std::string appdata = Environment("APPDATA");
    return appdata.empty() ? "" : appdata + "\\korva";
  }
  const std::string xdg = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over, since its meaning would change with the current
  // directory.
  if (IsAbsolute(xdg)) return WithoutFinalSeparator(xdg) + "/korva";
  const std::string home = Os().HomeDirectory();
  return home.empty() ? "" : home + "/.config/korva";
}

UpdateAddress ChooseUpdateAddress(const std::string& from) {
  if (!from.empty()) return {WithoutFinalSlashes(from), "--from"};
  const std::string variable = Environment("KORVA_UPDATE_URL");
  if (!variable.empty()) return {WithoutFinalSlashes(variable), "KORVA_UPDATE_URL"};
  const std::string config = UserConfigDirectory();
  // Without this test an empty directory would turn the file name into "/update-url" at the root.
  if (!config.empty()) {
    const std::string file =
        config + (Os().HasSharedDataDirectories() ? "/update-url" : "\\update-url");
    const std::string line = FirstLineOf(file);
    if (!line.empty()) return {WithoutFinalSlashes(line), file};
  }
  return {WithoutFinalSlashes(KORVA_PUBLISHER_WEB_ADDRESS), "the built-in default"};
}

// The directories are only named here, not checked for existence. Either one is left out when its
// base cannot be found, so the list may be empty.
std::vector<std::string> TrustedKeyDirectories() {
  std::vector<std::string> directories;
  const std::string program = WithoutFinalSeparator(ProgramDirectory());
  if (!program.empty())
    directories.push_back(FoldParentSteps(program + "/" + KORVA_KEYS_FROM_PROGRAM));
  const std::string config = UserConfigDirectory();
  if (!config.empty())
    directories.push_back(config + (Os().HasSharedDataDirectories() ? "/keys" : "\\keys"));
  return directories;
}

std::string ReleaseFileUrl(const std::string& base, const std::string& name) {
  // Trimming again lets `base` come with or without final slashes: "ADDRESS/" and "KORVA.MAN" give
  // "ADDRESS/KORVA.MAN".
  return WithoutFinalSlashes(base) + "/" + name;
}

}  // namespace tool
}  // namespace korva
