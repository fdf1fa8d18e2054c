#include <cstdlib>

#include "send/http_send.h"

namespace kelunord::send {

std::string HttpUsageText() {
  return "\n"
         "Over the monitor's HTTP interface instead of the files:\n"
         "  --url URL      http://127.0.0.1:PORT (the HttpPort setting); the token,\n"
         "                 when the monitor needs one, from KELUNORD_HTTP_TOKEN\n"
         "  --key K        an Idempotency-Key: a retry with the same key never\n"
         "                 prints twice\n";
}

HttpSendOptions TakeHttpOptions(std::vector<std::string>& args) {
  HttpSendOptions http;
  std::vector<std::string> rest;
  size_t i = 0;
  if (!args.empty()) rest.push_back(args[i++]);  // the program's name
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--" || a.rfind("--", 0) != 0) break;  // NUMBER and what follows stay as they are
    std::string* target = a == "--url" || a.rfind("--url=", 0) == 0   ? &http.url
                          : a == "--key" || a.rfind("--key=", 0) == 0 ? &http.key
                                                                      : nullptr;
    if (!target) {
      rest.push_back(a);
      if ((a == "--dir" || a == "--timeout") && i + 1 < args.size()) rest.push_back(args[++i]);
      continue;
    }
    if (a.find('=') != std::string::npos) {
      *target = a.substr(a.find('=') + 1);
    } else if (i + 1 < args.size()) {
      *target = args[++i];
    } else {
      http.error = a + " needs a value";
    }
  }
  rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (http.error.empty() && !http.key.empty() && http.url.empty()) http.error = "--key needs --url";
  if (const char* token = std::getenv("KELUNORD_HTTP_TOKEN")) http.token = token;
  args = rest;
  return http;
}

}  // namespace kelunord::send
