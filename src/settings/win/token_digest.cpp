/*
 * Computes SHA-256 through BCrypt in one pass, with a single flag carrying success from step to
 * step.
 */
#include "settings/token_digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace kelunord::settings {

std::string Sha256(const std::string& bytes) {
  unsigned char digest[32];
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // A status of zero or above is success. After a failure && skips the later calls, and a handle
  // never obtained stays null.
  bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0;
  ok = ok && BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
  ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                            static_cast<ULONG>(bytes.size()), 0) >= 0;
  ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
  // Both handles are released before the throw, the hash ahead of its provider.
  if (hash) BCryptDestroyHash(hash);
  if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  if (!ok) throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace kelunord::settings
