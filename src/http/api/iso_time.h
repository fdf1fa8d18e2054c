#pragma once
// Times in the API's answers: UTC, to the second, as ISO 8601 writes them.
#include <chrono>
#include <cstdint>
#include <string>

namespace kelunord::http {

// "2026-01-31T12:34:56Z"
std::string IsoTime(std::chrono::system_clock::time_point t);

// The same for seconds since the epoch, as the key store keeps its times.
std::string IsoSeconds(int64_t seconds);

}  // namespace kelunord::http
