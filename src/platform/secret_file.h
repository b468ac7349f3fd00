// SPDX-License-Identifier: MIT
// A new file only its owner may read, for a secret key: a small service of
// the system seam for `korva keygen`, linked-in functions of each backend
// (posix/, win32/), part of target korva_signatures.
#ifndef KORVA_PLATFORM_SECRET_FILE_H_
#define KORVA_PLATFORM_SECRET_FILE_H_

#include <string>

namespace korva {

// Creates `path`, which must not exist yet (an existing name, a link
// among them, is never opened or changed), with access for its owner
// alone (natively mode 0600 whatever the umask; on Windows the folder's
// inherited access rights), writes `bytes`, flushes them to the disk and
// closes it. A failure part way removes the file. False with `reason`
// ("exists", or the system's words) otherwise.
bool WriteNewSecretFile(const std::string& path, const std::string& bytes, std::string& reason);

// False, with `reason` saying who else may read it ("readable by its
// group and others (mode 0644)"), when the system says an existing file
// is open to anyone but its owner; true when it is not, or when the
// system keeps no such bits (Windows: the folder's access rights rule).
bool SecretFileIsPrivate(const std::string& path, std::string& reason);

}  // namespace korva

#endif  // KORVA_PLATFORM_SECRET_FILE_H_
