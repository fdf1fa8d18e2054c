#pragma once
// The HTTP interface's token is kept only as a digest: the registry never
// holds it in the clear, and a presented token is compared by its digest.
// The same digest names the idempotency store's keys and signs the status
// page's session cookie.
#include <string>

namespace kelunord::settings {

// SHA-256 of the bytes: 32 bytes (the platform's crypto library: libcrypto on
// POSIX, BCrypt on Windows). Throws std::runtime_error when the library fails.
std::string Sha256(const std::string& bytes);

// The same as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

// Equal texts, in a time that does not depend on where they differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace kelunord::settings
