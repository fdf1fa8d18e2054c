#pragma once
// GET /: a small page with the status, refreshed by the browser itself; no
// script, style sheet or picture from elsewhere.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kelunord::http {

// The page for a status document as GET /v1/status gives it.
std::string StatusPageHtml(const nlohmann::json& status);

}  // namespace kelunord::http
