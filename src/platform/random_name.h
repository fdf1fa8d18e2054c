#pragma once
// Names that nobody else can know in advance.
#include <cstddef>
#include <string>

namespace kelunord::platform {

// `digits` lower-case hexadecimal digits from the system's random source.
// Throws std::runtime_error when the source fails.
std::string RandomHex(size_t digits);

// Fills the buffer from the system's random source (getrandom; on Windows
// the system's cryptographic generator). Throws std::runtime_error when the
// source fails.
void FillRandom(unsigned char* data, size_t size);

}  // namespace kelunord::platform
