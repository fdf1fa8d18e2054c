/*
 * Words two messages that the code sending over HTTP prints to its err stream: why a connection
 * failed, and what to do about a token after a 401.
 */
#include "send/http_messages.h"

namespace kelunord::send {

std::string UnreachableText(const std::string& url, httplib::Error error, int timeoutMs) {
  std::string why;
  switch (error) {
    case httplib::Error::Connection:
      why = "the connection was refused, or the address cannot be reached";
      break;
    case httplib::Error::ConnectionTimeout:
      why = "no answer to the connection within " + std::to_string(timeoutMs) + " ms";
      break;
    case httplib::Error::Write:
      why = "the connection was lost while the request was being sent";
      break;
    // A Read error gets here only from RunKeyState: RunHttpSend and RunReceiptSend word it
    // themselves, because the monitor may already have taken the request.
    default:
      why = "the connection failed (" + httplib::to_string(error) + ")";
      break;
  }
  return "cannot reach " + url + ": " + why +
         ". Is the monitor running? Is HttpPort set to this port (kelunord-monitor --settings)?";
}

std::string TokenHintText(bool tokenGiven) {
  return tokenGiven ? "The token given was refused: give the monitor's HttpToken in KELUNORD_HTTP_TOKEN or with "
                      "--token TOKEN."
                    : "The monitor needs its token (HttpToken): give it in KELUNORD_HTTP_TOKEN or with --token TOKEN.";
}


}  // namespace kelunord::send
