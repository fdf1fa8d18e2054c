#pragma once
// The Host header a request must carry: a page that a browser loads from any
// other name (a name that a hostile DNS server points at this machine) must
// not reach the interface.
#include <string>
#include <string_view>
#include <vector>

#include "settings/http_settings.h"

namespace kelunord::http {

class HostCheck {
 public:
  // Loopback names and addresses always; the bind address when it is a
  // specific one; the names of the HttpHosts setting.
  explicit HostCheck(const settings::HttpSettings& settings);

  // `host` is the header's value: a name, an IPv4 address or a bracketed
  // IPv6 address, with or without ":port".
  bool Allowed(std::string_view host) const;

 private:
  std::vector<std::string> names_;  // lower case, without port
};

}  // namespace kelunord::http
