#include "http/api/responses.h"

#include <nlohmann/json.hpp>

namespace kelunord::http {

ApiResponse JsonResponse(int code, std::string body) {
  ApiResponse r;
  r.code = code;
  r.body = std::move(body);
  return r;
}

// The text may quote the request (a path, an origin): bytes that are not
// UTF-8 go out as U+FFFD rather than as an exception.
ApiResponse ErrorResponse(int code, const std::string& text) {
  using nlohmann::json;
  return JsonResponse(code, json{{"error", text}}.dump(-1, ' ', false, json::error_handler_t::replace));
}

ApiResponse PageResponse(int code, std::string html) {
  ApiResponse r = JsonResponse(code, std::move(html));
  r.contentType = "text/html; charset=utf-8";
  r.headers = {{"Cache-Control", "no-store"}, {"Content-Security-Policy", "frame-ancestors 'none'"},
               {"X-Frame-Options", "DENY"}};
  return r;
}

}  // namespace kelunord::http
