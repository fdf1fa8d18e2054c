#pragma once
// What the request bodies must be: POST /v1/requests' command with its
// parameters, and the name of whoever settles a key.
#include <string>

#include "http/handoff/bridge_call.h"

namespace kelunord::http {

// A request body that cannot be taken: the reply says why.
struct BadRequest {
  int code;
  std::string text;
};

// {"number": n, "params": [...], "legacy": bool}, its texts turned into
// Windows-1252 as a command file carries them. Throws BadRequest.
BridgeRequest ParseRequestBody(const std::string& body);

// Who settled a key, as people write names ("João técnico"): 1 to 200
// characters of UTF-8 (the JSON parser has checked the encoding), none of
// them a control character.
bool ValidSettlerName(const std::string& name);

}  // namespace kelunord::http
