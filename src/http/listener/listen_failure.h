#pragma once
// Why the HTTP interface could not listen, in words that tell the person at
// the machine what to do.
#include <string>

#include "settings/http_settings.h"

namespace kelunord::http {

enum class ListenCause {
  InUse,          // another program (or another monitor) has the port
  NotAllowed,     // the system refuses it to this user (a port below 1024, a policy)
  NoSuchAddress,  // HttpBind is not an address of this machine
  Other,
};

// Portuguese, UTF-8: "não foi possível escutar em ADDR:PORT: " and the
// cause, with the program that has the port where the system tells, then
// what to do (another port with --set HttpPort=, or HttpBind).
std::string ListenFailureText(const settings::HttpSettings& settings, ListenCause cause);

}  // namespace kelunord::http
