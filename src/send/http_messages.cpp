/*
 * Words the failed endings of an exchange for the person at the command line. The endings are
 * split where RequestWasSent splits them: one text for a request that did not go out whole,
 * another for one the monitor may have run.
 */
#include "send/http_messages.h"

namespace kelunord::send {

std::string UnreachableText(const std::string& url, Exchange how, int timeoutMs) {
  std::string why;
  switch (how) {
    case Exchange::BadUrl:
      // Returns at once, without the hints about the monitor, because no connection was tried.
      return "not an address of the form http://HOST:PORT: " + url;
    case Exchange::Unreachable:
      why = "the connection was refused, or the address cannot be reached";
      break;
    case Exchange::ConnectTimeout:
      why = "no answer to the connection within " + std::to_string(timeoutMs) + " ms";
      break;
    // Meant for WriteFailed; Answered would land here too, so pass only failures.
    default:
      why = "the connection was lost while the request was being sent";
      break;
  }
  return "cannot reach " + url + ": " + why +
         ". Is the monitor running? Is HttpPort set to this port (kelunord-monitor --settings)?";
}

std::string UnansweredText(Exchange how, int timeoutMs) {
  switch (how) {
    case Exchange::Lost:
      return "the connection to the monitor was lost after it took the request (the monitor stopped or was killed?)";
    case Exchange::Oversized:
      return "the answer is larger than any the monitor gives: it was not read to its end";
    case Exchange::Garbled:
      return "the answer is not an HTTP answer";
    // TimedOut ends here; the time is only quoted, so 5000 reads "within 5000 ms".
    default:
      return "the monitor took the request, but no reply came within " + std::to_string(timeoutMs) + " ms";
  }
}

std::string TokenHintText(bool tokenGiven) {
  return tokenGiven ? "The token given was refused: give the monitor's HttpToken in KELUNORD_HTTP_TOKEN or with "
                      "--token TOKEN."
                    : "The monitor needs its token (HttpToken): give it in KELUNORD_HTTP_TOKEN or with --token TOKEN.";
}

}  // namespace kelunord::send
