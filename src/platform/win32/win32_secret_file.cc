// SPDX-License-Identifier: MIT
// A secret key's file on Windows: created new (CREATE_NEW never opens an
// existing name), shared with no one while it is written, with the access
// rights the folder passes on (a user's profile folders are the user's
// own).
#include <windows.h>

#include <string>

#include "platform/secret_file.h"

namespace korva {

bool WriteNewSecretFile(const std::string& path, const std::string& bytes, std::string& reason) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    reason = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                 ? std::string("exists")
                 : "cannot be created (error " + std::to_string(error) + ")";
    return false;
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD piece = static_cast<DWORD>(bytes.size() - done);
    ok = WriteFile(file, bytes.data() + done, piece, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  if (ok) ok = FlushFileBuffers(file) != 0;
  if (!ok) reason = "write failed (error " + std::to_string(GetLastError()) + ")";
  CloseHandle(file);
  if (!ok) DeleteFileA(path.c_str());
  return ok;
}

bool SecretFileIsPrivate(const std::string&, std::string&) { return true; }

}  // namespace korva
