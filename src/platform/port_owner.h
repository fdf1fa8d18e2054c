#pragma once
// Which program listens on a TCP port, for the message of a port already in
// use: the system tells it only about what this user may look at.
#include <cstdint>
#include <string>

namespace kelunord::platform {

// "nginx (PID 812)" for a program of this machine listening on the port (on
// any address), in UTF-8; empty when the system does not tell.
std::string ListeningProgram(uint16_t port);

}  // namespace kelunord::platform
