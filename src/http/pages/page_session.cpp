/*
 * Makes and checks the status page's session cookie and decodes the sign-in form's fields. The
 * server stores no sessions: the cookie carries its own expiry, and SessionValid computes the
 * whole value again from that expiry and the token's digest. A new digest therefore ends every
 * earlier session.
 */
#include "http/pages/page_session.h"

#include <cctype>
#include <charconv>

#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

// HMAC-SHA256 (RFC 2104) of the text, keyed by the token's digest.
std::string Mac(const std::string& key, const std::string& text) {
  constexpr size_t kBlock = 64;
  // A key longer than a block is hashed first; either way it is then filled up with zero bytes to
  // 64.
  std::string k = key.size() > kBlock ? settings::Sha256(key) : key;
  k.resize(kBlock, '\0');
  std::string inner(kBlock, '\0'), outer(kBlock, '\0');
  for (size_t i = 0; i < kBlock; ++i) {
    inner[i] = static_cast<char>(k[i] ^ 0x36);
    outer[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  return settings::Sha256Hex(outer + settings::Sha256(inner + text));
}

// An expiry of 5000 gives "5000.", followed by the MAC of "kelunord-sessao:5000". Changing the
// prefix or the layout makes the cookies already handed out invalid.
std::string Value(const std::string& tokenDigest, int64_t expires) {
  const std::string e = std::to_string(expires);
  return e + "." + Mac(tokenDigest, "kelunord-sessao:" + e);
}

int64_t Seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

std::string SessionCookieHeader(const std::string& tokenDigest, std::chrono::system_clock::time_point now) {
  // No Max-Age: the browser forgets it when it closes; the expiry inside bounds it besides.
  return std::string(kSessionCookie) + "=" + Value(tokenDigest, Seconds(now + kSessionLifetime)) +
         "; Path=/; HttpOnly; SameSite=Strict";
}

bool SessionValid(const std::string& cookieHeader, const std::string& tokenDigest,
                  std::chrono::system_clock::time_point now) {
  // Without a digest there is no secret to key the MAC, so no cookie is accepted.
  if (tokenDigest.empty()) return false;
  const std::string name = std::string(kSessionCookie) + "=";
  size_t start = 0;
  while (start <= cookieHeader.size()) {
    size_t end = cookieHeader.find(';', start);
    if (end == std::string::npos) end = cookieHeader.size();
    const std::string pair = Trim(cookieHeader.substr(start, end - start));
    start = end + 1;
    // Other cookies and bad values are passed over, so one valid session anywhere in the header is
    // enough.
    if (pair.rfind(name, 0) != 0) continue;
    const std::string value = pair.substr(name.size());
    const size_t dot = value.find('.');
    int64_t expires = 0;
    if (dot == std::string::npos) continue;
    auto [p, ec] = std::from_chars(value.data(), value.data() + dot, expires);
    // The digits must reach right up to the dot, so "12x." is refused; a session is still valid in
    // the second of its expiry.
    if (ec != std::errc() || p != value.data() + dot || expires < Seconds(now)) continue;
    // Comparing the whole value also refuses other spellings of the same number, such as one with
    // leading zeros.
    if (settings::ConstantTimeEquals(value, Value(tokenDigest, expires))) return true;
  }
  return false;
}

std::optional<std::string> FormField(const std::string& body, const std::string& name) {
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    start = end + 1;
    const size_t eq = pair.find('=');
    // Names are compared without decoding, and the first match wins; a field without "=" gives an
    // empty string, not nullopt.
    if (pair.substr(0, eq) != name) continue;
    std::string value;
    const std::string raw = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      // "a%2Bb+c" becomes "a+b c"; a percent sign without two hex digits after it is kept as it
      // is.
      if (raw[i] == '+') {
        value += ' ';
      } else if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
        value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace kelunord::http
