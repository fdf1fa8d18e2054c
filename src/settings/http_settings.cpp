/*
 * Loads and saves the HTTP interface's settings through the registry helpers and derives from them
 * what the interface may do. Loading replaces unusable values with defaults, and a port out of
 * range becomes 0, which means off. HttpRefusal combines port, address and token digest into one
 * decision, and the origin and host texts are split into lists on demand.
 */
#include "settings/http_settings.h"

#include "settings/UnitFunctionsUtils.h"
#include "settings/token_digest.h"

namespace kelunord::settings {
namespace {
constexpr RootKey kMachine = RootKey::LocalMachine;
}

HttpSettings LoadHttpSettings() {
  HttpSettings http;
  const int32_t port = ReadRegInteger(kMachine, kSettingsKey, "HttpPort", 0);
  // The sign is tested before the cast, since -1 would become 4294967295. Both -1 and 70000 end as
  // 0.
  http.HttpPort = port > 0 && static_cast<uint32_t>(port) <= kHighestPort ? static_cast<uint32_t>(port) : 0;
  http.HttpBind = ReadRegString(kMachine, kSettingsKey, "HttpBind", http.HttpBind);
  http.HttpTokenDigest = ReadRegString(kMachine, kSettingsKey, "HttpToken", "");
  http.HttpOrigins = ReadRegString(kMachine, kSettingsKey, "HttpOrigins", "");
  http.HttpHosts = ReadRegString(kMachine, kSettingsKey, "HttpHosts", "");
  return http;
}

// The values are written one after another; when one write throws, those before it stay changed.
void SaveHttpSettings(const HttpSettings& http) {
  WriteRegInteger(kMachine, kSettingsKey, "HttpPort", static_cast<int32_t>(http.HttpPort));
  WriteRegString(kMachine, kSettingsKey, "HttpBind", http.HttpBind);
  WriteRegString(kMachine, kSettingsKey, "HttpToken", http.HttpTokenDigest);
  WriteRegString(kMachine, kSettingsKey, "HttpOrigins", http.HttpOrigins);
  WriteRegString(kMachine, kSettingsKey, "HttpHosts", http.HttpHosts);
}

std::string TokenDigest(const std::string& token) { return token.empty() ? std::string() : Sha256Hex(token); }

bool IsLoopbackAddress(const std::string& address) {
  if (address == "localhost" || address == "::1" || address == "[::1]") return true;
  // 127.a.b.c, each part a decimal number up to 255
  if (address.rfind("127.", 0) != 0) return false;
  int parts = 0, digits = 0, value = 0;
  for (char c : address) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = value = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      value = value * 10 + (c - '0');
      if (value > 255) return false;
      ++digits;
    } else {
      return false;
    }
  }
  // The last part has no dot after it, so its digits are checked here: "127.0.0." fails.
  return parts == 3 && digits > 0;
}

std::string HttpRefusal(const HttpSettings& http) {
  if (http.HttpPort == 0 || IsLoopbackAddress(http.HttpBind) || !http.HttpTokenDigest.empty()) return {};
  return "Interface HTTP não iniciada: o endereço \"" + http.HttpBind +
         "\" não é de loopback e nenhum HttpToken está definido";
}

namespace {
// Items separated by blanks or commas.
std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  // The added blank closes the last item, which would otherwise be lost.
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      // Neighbouring separators give no empty items: "a, b" yields "a" and "b".
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}
}  // namespace

std::vector<std::string> AllowedOrigins(const HttpSettings& http) { return Items(http.HttpOrigins); }

std::vector<std::string> AllowedHosts(const HttpSettings& http) { return Items(http.HttpHosts); }

}  // namespace kelunord::settings
