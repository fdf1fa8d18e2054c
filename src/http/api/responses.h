#pragma once
// The API's answers of each kind.
#include <string>

#include "http/api/api.h"

namespace kelunord::http {

ApiResponse JsonResponse(int code, std::string body);

// The page itself, and the sign-in form in its place: never cached, never
// framed by another page.
ApiResponse PageResponse(int code, std::string html);

}  // namespace kelunord::http
