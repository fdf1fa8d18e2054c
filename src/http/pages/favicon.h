#pragma once
// GET /favicon.ico: the program's icon, which browsers ask for beside the page.
#include <string_view>

namespace kelunord::http {

std::string_view FaviconBytes();  // a Windows icon file (image/x-icon)

}  // namespace kelunord::http
