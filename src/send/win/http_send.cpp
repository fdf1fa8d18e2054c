#include <ostream>

#include "send/http_send.h"

namespace kelunord::send {

// The HTTP client library comes from Debian built for Linux only.
int RunHttpSend(const SendOptions&, const HttpSendOptions&, std::ostream&, std::ostream& err) {
  err << "kelunord-send: --url is not available in the Windows build\n";
  return kExitError;
}

}  // namespace kelunord::send
