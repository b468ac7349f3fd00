// SPDX-License-Identifier: MIT
// Digests and signatures on Windows: CNG's bcrypt.dll, loaded at first
// use with LoadLibrary and GetProcAddress, so that only the tool's runs
// that sign or check reach it and the program starts where it is missing.
// Keys go in and out as CNG's ECC key blobs, whose numbers are the raw
// X, Y and d of the key files.
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/signatures.h"

namespace korva {
namespace {

// Returned by BCryptVerifySignature for a signature that does not match.
const NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000L);
// A P-256 coordinate and the secret number d are 256 bits each, so 32 bytes. The value goes into a
// key blob's header as cbKey and sizes the blob that GenerateSigningKey expects back.
const ULONG kCoordinateBytes = 32;

// These typedefs must repeat bcrypt.h's prototypes exactly, WINAPI included. GetProcAddress hands
// back an untyped address, so the compiler cannot catch a wrong parameter list, and in a 32-bit
// build a wrong calling convention upsets the stack.
typedef NTSTATUS(WINAPI* OpenProvider)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
typedef NTSTATUS(WINAPI* CloseProvider)(BCRYPT_ALG_HANDLE, ULONG);
typedef NTSTATUS(WINAPI* CreateHash)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG,
                                     PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* HashData)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* FinishHash)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* DestroyHash)(BCRYPT_HASH_HANDLE);
typedef NTSTATUS(WINAPI* ImportKeyPair)(BCRYPT_ALG_HANDLE, BCRYPT_KEY_HANDLE, LPCWSTR,
                                        BCRYPT_KEY_HANDLE*, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* GenerateKeyPair)(BCRYPT_ALG_HANDLE, BCRYPT_KEY_HANDLE*, ULONG, ULONG);
typedef NTSTATUS(WINAPI* FinalizeKeyPair)(BCRYPT_KEY_HANDLE, ULONG);
typedef NTSTATUS(WINAPI* ExportKey)(BCRYPT_KEY_HANDLE, BCRYPT_KEY_HANDLE, LPCWSTR, PUCHAR,
                                    ULONG, ULONG*, ULONG);
typedef NTSTATUS(WINAPI* DestroyKey)(BCRYPT_KEY_HANDLE);
typedef NTSTATUS(WINAPI* SignHash)(BCRYPT_KEY_HANDLE, VOID*, PUCHAR, ULONG, PUCHAR, ULONG,
                                   ULONG*, ULONG);
typedef NTSTATUS(WINAPI* VerifyHash)(BCRYPT_KEY_HANDLE, VOID*, PUCHAR, ULONG, PUCHAR, ULONG,
                                     ULONG);

// The pointers may be null while `loaded` is false. Provider::Open is the one place that tests
// `loaded`, so other code here calls through the table only after an Open has succeeded.
struct Cng {
  bool loaded = false;
  std::string missing;  // what could not be found, when not loaded
  OpenProvider open_provider = nullptr;
  CloseProvider close_provider = nullptr;
  CreateHash create_hash = nullptr;
  HashData hash_data = nullptr;
  FinishHash finish_hash = nullptr;
  DestroyHash destroy_hash = nullptr;
  ImportKeyPair import_key_pair = nullptr;
  GenerateKeyPair generate_key_pair = nullptr;
  FinalizeKeyPair finalize_key_pair = nullptr;
  ExportKey export_key = nullptr;
  DestroyKey destroy_key = nullptr;
  SignHash sign_hash = nullptr;
  VerifyHash verify_signature = nullptr;
};

template <typename Function>
void Find(HMODULE module, const char* name, Function& function, std::string& missing) {
  // The step through void* turns GetProcAddress's generic function pointer into the wanted type
  // without the warning some compilers give for a direct cast between unrelated function types.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  // Keeps the first missing name only; later lookups still run but leave the message as it is.
  if (function == nullptr && missing.empty()) missing = std::string("bcrypt.dll has no ") + name;
}

// bcrypt.dll's functions, looked up once; the library is never unloaded.
const Cng& TheCng() {
  // The initializer of a local static runs once, and threads that arrive meanwhile wait for it. A
  // failure is kept as well: later calls get the same unloaded table and message, with no second
  // attempt in this process.
  static const Cng cng = [] {
    Cng found;
    HMODULE module = LoadLibraryA("bcrypt.dll");
    if (module == nullptr) {
      found.missing = "bcrypt.dll cannot be loaded (error " + std::to_string(GetLastError()) + ")";
      return found;
    }
    Find(module, "BCryptOpenAlgorithmProvider", found.open_provider, found.missing);
    Find(module, "BCryptCloseAlgorithmProvider", found.close_provider, found.missing);
    Find(module, "BCryptCreateHash", found.create_hash, found.missing);
    Find(module, "BCryptHashData", found.hash_data, found.missing);
    Find(module, "BCryptFinishHash", found.finish_hash, found.missing);
    Find(module, "BCryptDestroyHash", found.destroy_hash, found.missing);
    Find(module, "BCryptImportKeyPair", found.import_key_pair, found.missing);
    Find(module, "BCryptGenerateKeyPair", found.generate_key_pair, found.missing);
    Find(module, "BCryptFinalizeKeyPair", found.finalize_key_pair, found.missing);
    Find(module, "BCryptExportKey", found.export_key, found.missing);
    Find(module, "BCryptDestroyKey", found.destroy_key, found.missing);
    Find(module, "BCryptSignHash", found.sign_hash, found.missing);
    Find(module, "BCryptVerifySignature", found.verify_signature, found.missing);
    // One absent function marks the whole table unusable, even for a run that would not have
    // called it. In return, no call needs a null check of its own.
    found.loaded = found.missing.empty();
    return found;
  }();
  return cng;
}

std::string StatusText(const char* what, NTSTATUS status) {
  char code[16];
  // NTSTATUS is signed, hence the cast for %lX. The status 0xC000A000 gives the text "0xC000A000",
  // ten characters and a terminator, which fits the 16 of `code`.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return std::string(what) + " failed (CNG status " + code + ")";
}

// An algorithm provider of CNG, closed when it goes.
class Provider {
 public:
  Provider() = default;
  ~Provider() {
    // A non-null handle means Open succeeded, so the table is loaded and close_provider is set.
    if (handle_ != nullptr) TheCng().close_provider(handle_, 0);
  }
  // A copy would close the same handle a second time; Key is not copyable for the same reason.
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  bool Open(LPCWSTR algorithm, std::string& reason) {
    const Cng& cng = TheCng();
    if (!cng.loaded) {
      reason = cng.missing;
      return false;
    }
    const NTSTATUS status = cng.open_provider(&handle_, algorithm, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
      // Leaves nothing for the destructor to close after a failed open.
      handle_ = nullptr;
      reason = StatusText("opening CNG's algorithm", status);
      return false;
    }
    return true;
  }
  BCRYPT_ALG_HANDLE handle() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// A key of CNG, destroyed when it goes.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_ != nullptr) TheCng().destroy_key(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // CNG writes the new handle straight into this object, which destroys it at the end of its
  // scope.
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE handle() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

PUCHAR Writable(std::string& bytes) { return reinterpret_cast<PUCHAR>(&bytes[0]); }
// CNG declares its input buffers as non-const PUCHAR although it only reads them, so constness is
// cast away here. Use this for input parameters only.
PUCHAR Readable(const std::string& bytes) {
  return reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
}

// CNG's key blob: the header, X, Y and, for a secret key, d.
std::string KeyBlob(const std::string& public_key, const std::string& secret_key) {
  BCRYPT_ECCKEY_BLOB header;
  // An empty secret key selects the public form. The magic must agree with the blob type ImportKey
  // names and with the length: the header is 8 bytes, so a public blob has 8 + 2 * 32 = 72 bytes
  // and a secret one 8 + 3 * 32 = 104.
  header.dwMagic = secret_key.empty() ? BCRYPT_ECDSA_PUBLIC_P256_MAGIC
                                      : BCRYPT_ECDSA_PRIVATE_P256_MAGIC;
  header.cbKey = kCoordinateBytes;
  std::string blob(reinterpret_cast<const char*>(&header), sizeof header);
  blob += public_key;
  blob += secret_key;
  return blob;
}

// An empty `secret_key` asks for a public key, good for verifying only. The provider must already
// be open, and callers declare it before the Key so that the key is destroyed first.
bool ImportKey(const Provider& provider, const std::string& public_key,
               const std::string& secret_key, Key& key, std::string& reason) {
  // KeyBlob joins the parts without separators, so the lengths are settled first: a public key one
  // byte short would make CNG take the first byte of d as the last of Y.
  if (public_key.size() != kPublicKeyBytes) {
    reason = "a public key has " + std::to_string(kPublicKeyBytes) + " bytes, not " +
             std::to_string(public_key.size());
    return false;
  }
  if (!secret_key.empty() && secret_key.size() != kSecretKeyBytes) {
    reason = "a secret key has " + std::to_string(kSecretKeyBytes) + " bytes, not " +
             std::to_string(secret_key.size());
    return false;
  }
  std::string blob = KeyBlob(public_key, secret_key);
  const NTSTATUS status = TheCng().import_key_pair(
      provider.handle(), nullptr,
      secret_key.empty() ? BCRYPT_ECCPUBLIC_BLOB : BCRYPT_ECCPRIVATE_BLOB, key.out(),
      Writable(blob), static_cast<ULONG>(blob.size()), 0);
  // The blob may hold d. SecureZeroMemory is used because the compiler may drop a plain memset of
  // memory that is about to be freed. It runs before the status test so that a failed import wipes
  // the blob too.
  SecureZeroMemory(&blob[0], blob.size());
  if (!BCRYPT_SUCCESS(status)) {
    reason = StatusText(secret_key.empty() ? "reading the public key" : "reading the secret key",
                        status);
    return false;
  }
  return true;
}

}  // namespace

bool Sha256Digest(const std::string& bytes, std::string& digest, std::string& reason) {
  Sha256Stream stream;
  // The first step that fails ends the chain and leaves its reason; the stream's destructor then
  // frees whatever state is left.
  return stream.Start(reason) && stream.Add(bytes.data(), bytes.size(), reason) &&
         stream.Finish(digest, reason);
}

// The state of a running digest: its provider and the hash object.
struct HashState {
  // The destructor's body runs before members are destroyed, so the hash object goes before the
  // provider it was created from.
  Provider provider;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashState() {
    if (hash != nullptr) TheCng().destroy_hash(hash);
  }
};

Sha256Stream::Sha256Stream() : state_(nullptr) {}

Sha256Stream::~Sha256Stream() { delete static_cast<HashState*>(state_); }

bool Sha256Stream::Start(std::string& reason) {
  HashState* state = new HashState;
  if (!state->provider.Open(BCRYPT_SHA256_ALGORITHM, reason)) {
    delete state;
    return false;
  }
  const NTSTATUS status =
      TheCng().create_hash(state->provider.handle(), &state->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) {
    // Keeps ~HashState from destroying a hash that was never created.
    state->hash = nullptr;
    delete state;
    reason = StatusText("starting a SHA-256 digest", status);
    return false;
  }
  // Stored only once both provider and hash exist, so a non-null state_ is ready for Add and
  // Finish.
  state_ = state;
  return true;
}

bool Sha256Stream::Add(const char* data, std::size_t size, std::string& reason) {
  HashState* state = static_cast<HashState*>(state_);
  if (state == nullptr) {
    reason = "a SHA-256 digest failed (not started)";
    return false;
  }
  // CNG takes at most 4 GiB a call.
  const std::size_t kPiece = 1u << 30;
  // With 2.5 GiB the calls take 1 GiB, 1 GiB and 0.5 GiB. A size of 0 makes no call and succeeds,
  // so an empty message is digested as such.
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(size < kPiece ? size : kPiece);
    const NTSTATUS status = TheCng().hash_data(
        state->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), piece, 0);
    if (!BCRYPT_SUCCESS(status)) {
      reason = StatusText("a SHA-256 digest", status);
      return false;
    }
    data += piece;
    size -= piece;
  }
  return true;
}

bool Sha256Stream::Finish(std::string& digest, std::string& reason) {
  HashState* state = static_cast<HashState*>(state_);
  // Finish ends the stream whatever the outcome. Clearing state_ first keeps the destructor from
  // deleting the state again, and a later Add or Finish reports "not started" until Start is
  // called anew.
  state_ = nullptr;
  if (state == nullptr) {
    reason = "a SHA-256 digest failed (not started)";
    return false;
  }
  std::string bytes(kDigestBytes, '\0');
  const NTSTATUS status =
      TheCng().finish_hash(state->hash, Writable(bytes), static_cast<ULONG>(bytes.size()), 0);
  delete state;
  if (!BCRYPT_SUCCESS(status)) {
    reason = StatusText("finishing a SHA-256 digest", status);
    return false;
  }
  // The caller's `digest` changes only on success.
  digest.swap(bytes);
  return true;
}

bool GenerateSigningKey(std::string& public_key, std::string& secret_key, std::string& reason) {
  Provider provider;
  if (!provider.Open(BCRYPT_ECDSA_P256_ALGORITHM, reason)) return false;
  const Cng& cng = TheCng();
  Key key;
  NTSTATUS status = cng.generate_key_pair(provider.handle(), key.out(), 256, 0);
  if (!BCRYPT_SUCCESS(status)) {
    reason = StatusText("making a P-256 key (BCryptGenerateKeyPair)", status);
    return false;
  }
  // CNG does not let a generated key be used or exported until it is finalized.
  status = cng.finalize_key_pair(key.handle(), 0);
  if (!BCRYPT_SUCCESS(status)) {
    reason = StatusText("making a P-256 key (BCryptFinalizeKeyPair)", status);
    return false;
  }
  // 8 bytes of header and three numbers of 32 make 104. X starts at offset 8, Y at 40 and d at 72.
  const ULONG expected = sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes;
  std::string blob(expected, '\0');
  ULONG size = 0;
  status = cng.export_key(key.handle(), nullptr, BCRYPT_ECCPRIVATE_BLOB, Writable(blob), expected,
                          &size, 0);
  BCRYPT_ECCKEY_BLOB header;
  std::memcpy(&header, blob.data(), sizeof header);
  // The blob is cut at fixed offsets below, so its size, magic and coordinate length must all
  // match first. After a failed export the status alone makes this false.
  const bool fits = BCRYPT_SUCCESS(status) && size == expected &&
                    header.dwMagic == BCRYPT_ECDSA_PRIVATE_P256_MAGIC &&
                    header.cbKey == kCoordinateBytes;
  if (fits) {
    public_key = blob.substr(sizeof header, kPublicKeyBytes);
    secret_key = blob.substr(sizeof header + kPublicKeyBytes, kSecretKeyBytes);
  }
  // Wipes the local copy of d on both paths; on success the caller's `secret_key` now holds it.
  SecureZeroMemory(&blob[0], blob.size());
  if (!fits) {
    reason = BCRYPT_SUCCESS(status) ? "making a P-256 key failed (CNG gave a key blob of another form)"
                                    : StatusText("making a P-256 key (BCryptExportKey)", status);
    return false;
  }
  return true;
}

bool SignMessage(const std::string& public_key, const std::string& secret_key,
                 const std::string& message, std::string& signature, std::string& reason) {
  // ImportKey would take an empty secret key as a request for a public key, so the length is
  // checked here first.
  if (secret_key.size() != kSecretKeyBytes) {
    reason = "a secret key has " + std::to_string(kSecretKeyBytes) + " bytes, not " +
             std::to_string(secret_key.size());
    return false;
  }
  std::string digest;
  if (!Sha256Digest(message, digest, reason)) return false;
  Provider provider;
  Key key;
  if (!provider.Open(BCRYPT_ECDSA_P256_ALGORITHM, reason) ||
      !ImportKey(provider, public_key, secret_key, key, reason))
    return false;
  std::string raw(kSignatureBytes, '\0');
  ULONG size = 0;
  const NTSTATUS status =
      TheCng().sign_hash(key.handle(), nullptr, Writable(digest), static_cast<ULONG>(digest.size()),
                         Writable(raw), static_cast<ULONG>(raw.size()), &size, 0);
  if (!BCRYPT_SUCCESS(status)) {
    reason = StatusText("signing (BCryptSignHash)", status);
    return false;
  }
  if (size != kSignatureBytes) {
    reason = "signing gave a signature of " + std::to_string(size) + " bytes";
    return false;
  }
  std::string check_reason;
  // Verifying the fresh signature with the given public key catches a mismatched pair of key files
  // before a signature that nobody could check is handed out.
  if (VerifySignature(public_key, message, raw, check_reason) != SignatureCheck::kValid) {
    reason = "the secret key does not belong to its public key";
    return false;
  }
  signature.swap(raw);
  return true;
}

SignatureCheck VerifySignature(const std::string& public_key, const std::string& message,
                               const std::string& signature, std::string& reason) {
  // A signature of the wrong length counts as kFailed with a reason, not as kInvalid.
  if (signature.size() != kSignatureBytes) {
    reason = "a signature has " + std::to_string(kSignatureBytes) + " bytes, not " +
             std::to_string(signature.size());
    return SignatureCheck::kFailed;
  }
  std::string digest;
  if (!Sha256Digest(message, digest, reason)) return SignatureCheck::kFailed;
  Provider provider;
  Key key;
  if (!provider.Open(BCRYPT_ECDSA_P256_ALGORITHM, reason) ||
      !ImportKey(provider, public_key, std::string(), key, reason))
    return SignatureCheck::kFailed;
  const NTSTATUS status = TheCng().verify_signature(
      key.handle(), nullptr, Writable(digest), static_cast<ULONG>(digest.size()),
      Readable(signature), static_cast<ULONG>(signature.size()), 0);
  if (BCRYPT_SUCCESS(status)) return SignatureCheck::kValid;
  // Only this status means that the check ran and the signature does not match; `reason` is left
  // untouched then. Other errors say nothing about the signature and come back as kFailed.
  if (status == kInvalidSignature) return SignatureCheck::kInvalid;
  reason = StatusText("checking a signature (BCryptVerifySignature)", status);
  return SignatureCheck::kFailed;
}

}  // namespace korva
