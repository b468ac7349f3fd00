// SPDX-License-Identifier: MIT
// Windows test helper: adds a DER certificate to the current user's Root
// store of the Wine prefix the tests run in, so that korva.exe's WinHTTP
// trusts the test server's certificate as it trusts a real publisher's.
//
//   trust_certificate CERT.der
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_certificate CERT.der\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (der.empty()) {
    std::fprintf(stderr, "trust_certificate: %s: cannot be read\n", argv[1]);
    return 2;
  }
  if (!CertAddEncodedCertificateToSystemStoreA(
          "Root", reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()))) {
    std::fprintf(stderr, "trust_certificate: the certificate was not added (error %lu)\n",
                 GetLastError());
    return 1;
  }
  return 0;
}
