#include "http/listener/host_check.h"

#include <cctype>
#include <optional>

namespace kelunord::http {
namespace {

// The name part of "name[:port]" or "[v6][:port]", lower case, without one
// trailing dot; nothing when the text is not of that form.
std::optional<std::string> HostName(std::string_view text) {
  std::string_view name = text, port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    name = text.substr(0, close + 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    name = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  // Digits only, at most five of them, and a port number that exists.
  if (port.size() > 5) return std::nullopt;
  unsigned number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number > 65535) return std::nullopt;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  std::string lower;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Letters, digits, '-', '.', and the brackets and colons of an IPv6 address.
    if (!(std::isalnum(u) || c == '-' || c == '.' || c == ':' || c == '[' || c == ']') || u >= 0x80)
      return std::nullopt;
    lower += static_cast<char>(std::tolower(u));
  }
  return lower;
}

}  // namespace

HostCheck::HostCheck(const settings::HttpSettings& settings) {
  const std::string& bind = settings.HttpBind;
  if (bind != "0.0.0.0" && bind != "::" && bind != "[::]")
    if (auto name = HostName(bind.find(':') != std::string::npos && bind.front() != '[' ? "[" + bind + "]" : bind))
      names_.push_back(*name);
  for (const std::string& item : settings::AllowedHosts(settings))
    if (auto name = HostName(item)) names_.push_back(*name);
}

bool HostCheck::Allowed(std::string_view host) const {
  const auto name = HostName(host);
  if (!name) return false;
  if (settings::IsLoopbackAddress(*name)) return true;
  for (const std::string& n : names_)
    if (n == *name) return true;
  return false;
}

}  // namespace kelunord::http
