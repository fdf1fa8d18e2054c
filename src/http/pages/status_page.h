#pragma once
// GET /: the live status page. It starts from the state embedded in it and
// follows GET /v1/events (Server-Sent Events); no script, style sheet or
// picture from elsewhere, and every text from the monitor is set as text.
#include <string>

namespace kelunord::http {

// The page, with one update (LiveJson) as its starting state.
std::string StatusPageHtml(const std::string& liveJson);

// With a token set, what a browser without a session gets instead: a form
// that posts the token to v1/session. `refusedToken`: the token just given
// was wrong, said above the form.
std::string SignInPageHtml(bool refusedToken);

// How a token nobody remembers is replaced, for the sign-in form and the
// API's refusal alike: only the monitor's own machine can set one.
inline constexpr const char* kNewTokenText =
    "Token esquecido? Na máquina do monitor, defina outro com kelunord-monitor --set HttpToken=NOVO e "
    "reinicie o monitor (ou o serviço).";

}  // namespace kelunord::http
