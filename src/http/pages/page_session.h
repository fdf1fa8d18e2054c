#pragma once
// The status page's sign-in for a browser when a token is set: the token is
// posted once from a form, and the browser keeps a session cookie (HttpOnly,
// SameSite=Strict) that opens the page and its live updates, and nothing else.
// The cookie holds no token: an expiry and an HMAC-SHA256 of it keyed by the
// token's stored digest, so it outlives a restart and dies with a new token.
#include <chrono>
#include <optional>
#include <string>

namespace kelunord::http {

inline constexpr const char* kSessionCookie = "kelunord_sessao";
inline constexpr std::chrono::hours kSessionLifetime{12};

// The Set-Cookie value of a new session from `now`.
std::string SessionCookieHeader(const std::string& tokenDigest, std::chrono::system_clock::time_point now);

// Whether the Cookie header holds a session of this token that has not ended.
bool SessionValid(const std::string& cookieHeader, const std::string& tokenDigest,
                  std::chrono::system_clock::time_point now);

// One field of an application/x-www-form-urlencoded body, decoded; nullopt
// when absent.
std::optional<std::string> FormField(const std::string& body, const std::string& name);

}  // namespace kelunord::http
