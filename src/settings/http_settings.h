#pragma once
// The HTTP interface's settings, under the same registry key as the others.
// The settings dialog does not show them; --set and --settings do.
#include <cstdint>
#include <string>
#include <vector>

namespace kelunord::settings {

struct HttpSettings {
  uint32_t HttpPort = 0;                // 0: the interface is off
  std::string HttpBind = "127.0.0.1";  // address the interface listens on
  std::string HttpTokenDigest;          // SHA-256 of the token (hex); empty: no token
  std::string HttpOrigins;              // origins allowed to call from a browser, separated by blanks or commas
  std::string HttpHosts;                // names besides loopback the Host header may carry, separated likewise

  bool operator==(const HttpSettings&) const = default;
};

inline constexpr uint32_t kHighestPort = 65535;

HttpSettings LoadHttpSettings();  // never fails; missing values take their defaults
void SaveHttpSettings(const HttpSettings& http);  // throws RegistryError

// The digest that HttpToken stores for a token; empty for an empty token
// (no token at all).
std::string TokenDigest(const std::string& token);

// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

// Why the interface must not start with these settings (a non-loopback
// address without a token), in Portuguese; empty when it may.
std::string HttpRefusal(const HttpSettings& http);

// The allowed origins, one item each.
std::vector<std::string> AllowedOrigins(const HttpSettings& http);

// The names of HttpHosts, one item each.
std::vector<std::string> AllowedHosts(const HttpSettings& http);

}  // namespace kelunord::settings
