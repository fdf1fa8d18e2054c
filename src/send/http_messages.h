#pragma once
// What kelunord-send says about the HTTP connection, the same for every
// request it sends over it.
#include <httplib.h>

#include <string>

namespace kelunord::send {

// Why the monitor could not be reached, and what to look at.
std::string UnreachableText(const std::string& url, httplib::Error error, int timeoutMs);

// What to do about a refused or missing token.
std::string TokenHintText(bool tokenGiven);

}  // namespace kelunord::send
