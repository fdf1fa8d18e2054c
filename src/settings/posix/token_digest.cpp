/*
 * Computes a SHA-256 digest through OpenSSL and returns it as 32 raw bytes, not hex text; a failed
 * call throws std::runtime_error.
 */
#include "settings/token_digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kelunord::settings {

std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace kelunord::settings
