// SPDX-License-Identifier: MIT
// Where `korva update` fetches from and whom it trusts: the publisher's
// address and the directories of publisher keys, each a setting a user
// can change without rebuilding.
//
// The address, first found of:
//   1. --from URL;
//   2. the environment variable KORVA_UPDATE_URL;
//   3. the first line of the file update-url in the user's korva
//      configuration directory;
//   4. the publisher's web address the not-found answer names (a build
//      setting, KORVA_PUBLISHER_WEB_ADDRESS).
// The release lies at ADDRESS/KORVA.MAN, ADDRESS/KORVA.SIG and ADDRESS/<file>.
//
// The user's korva configuration directory: natively $XDG_CONFIG_HOME/korva
// ($HOME/.config/korva when it is unset, empty or relative), on Windows
// %APPDATA%\korva.
//
// Keys trusted (every *.pub file of each directory, and --key files):
//   - the keys the package installs: <prefix>/share/korva/keys natively,
//     the zip's keys folder on Windows (found from the program's own
//     directory);
//   - the user's: the keys folder of the configuration directory.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_UPDATE_SETTINGS_H_
#define KORVA_TOOLS_KORVA_SUPPORT_UPDATE_SETTINGS_H_

#include <string>
#include <vector>

namespace korva {
namespace tool {

// The address and what set it ("--from", "KORVA_UPDATE_URL", the file's
// path, "the built-in default").
struct UpdateAddress {
  std::string url;  // without a final '/'
  std::string origin;
};

// `from` is --from's value ("" when not given).
UpdateAddress ChooseUpdateAddress(const std::string& from);

// The user's korva configuration directory ("" when there is no home).
std::string UserConfigDirectory();

// The directories whose *.pub files are trusted, in order: the
// installed one, then the user's.
std::vector<std::string> TrustedKeyDirectories();

// The address of `name` within the release at `base`.
std::string ReleaseFileUrl(const std::string& base, const std::string& name);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_UPDATE_SETTINGS_H_
