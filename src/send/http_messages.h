#pragma once
// What kelunord-send says about the HTTP connection, the same for every
// request it sends over it.
#include <string>

#include "send/http_exchange.h"

namespace kelunord::send {

// Why the monitor could not be reached (an exchange that ended before the
// request was sent), and what to look at.
std::string UnreachableText(const std::string& url, Exchange how, int timeoutMs);

// Why a request the monitor has was not answered in a way that can be read
// (an exchange that ended after the request was sent).
std::string UnansweredText(Exchange how, int timeoutMs);

// What to do about a refused or missing token.
std::string TokenHintText(bool tokenGiven);

}  // namespace kelunord::send
