#pragma once
// GET /v1/openapi.json: the API's description (docs/help/openapi.json, built
// into the program; the help pages carry the same file).
#include <string_view>

namespace kelunord::http {

std::string_view OpenApiDocument();

}  // namespace kelunord::http
