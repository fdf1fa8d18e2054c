/*
 * Carries one HTTP call from URL to answer. The URL is split into an address and resolved, then
 * connect, write, head read and body read run as nested callbacks on an io_context that lives only
 * for the call. A callback that fails records its ending in the answer and starts no further step,
 * so the loop runs dry. Status, headers and body are copied out only if no step recorded a
 * failure.
 */
#include "send/http_exchange.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <optional>

#include "platform/case_insensitive.h"

namespace kelunord::send {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Room for the unparsed part of an answer: its head, or a chunk's size line;
// the body itself moves on into the answer as it comes.
constexpr size_t kReadRoom = kAnswerHeadBytes + 64 * 1024;

struct Address {
  std::string host;  // as written, an IPv6 address without its brackets
  std::string port;
  std::string hostHeader;
};

// http://HOST[:PORT][/], the scheme optional, as the option's help shows it.
std::optional<Address> ParseUrl(std::string_view url) {
  if (url.rfind("http://", 0) == 0) url.remove_prefix(7);
  else if (url.find("://") != std::string_view::npos) return std::nullopt;
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  Address a;
  std::string_view rest;
  // Brackets keep the colons of an IPv6 address apart from the port's: [::1]:8080 gives host ::1
  // and rest :8080. Without them the first colon ends the host, so a bare ::1 leaves it empty and
  // is refused.
  if (!url.empty() && url.front() == '[') {
    const size_t close = url.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    a.host = std::string(url.substr(1, close - 1));
    rest = url.substr(close + 1);
  } else {
    const size_t colon = url.find(':');
    a.host = std::string(url.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : url.substr(colon);
  }
  // A path, query, user part or space left in the host refuses the URL.
  if (a.host.empty() || a.host.find_first_of("/?#@ ") != std::string::npos) return std::nullopt;
  if (rest.empty()) {
    a.port = "80";
  } else {
    // A colon and one to five characters; with the digit test ahead of it, stoi sees at most 99999
    // and can neither throw nor overflow.
    if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return std::nullopt;
    a.port = std::string(rest.substr(1));
    if (a.port.find_first_not_of("0123456789") != std::string::npos || std::stoi(a.port) > 65535) return std::nullopt;
  }
  // The port is always written, even 80, and an IPv6 host gets its brackets back.
  a.hostHeader = (a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host) + ":" + a.port;
  return a;
}

// The order matters: the size limits and early closes share the parser's error category, so they
// are picked out before the category test takes the rest as Garbled.
Exchange ReadFailure(const beast::error_code& ec) {
  if (ec == beast::error::timeout) return Exchange::TimedOut;
  if (ec == http::error::header_limit || ec == http::error::body_limit || ec == http::error::buffer_overflow)
    return Exchange::Oversized;
  if (ec == http::error::end_of_stream || ec == http::error::partial_message) return Exchange::Lost;
  if (ec.category() == http::make_error_code(http::error::bad_version).category()) return Exchange::Garbled;
  return Exchange::Lost;  // reset, aborted: the connection went
}

}  // namespace

std::string HttpAnswer::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (platform::EqualsIgnoringAsciiCase(n, name)) return v;
  return "";
}

// The bound counts bytes kept, not the note after them: 1000 bytes with a max of 300 give 300
// bytes and "... (1000 bytes)".
std::string Excerpt(const std::string& body, size_t max) {
  return body.size() <= max ? body : body.substr(0, max) + "... (" + std::to_string(body.size()) + " bytes)";
}

HttpAnswer ExchangeHttp(const HttpCall& call, std::chrono::steady_clock::time_point deadline) {
  HttpAnswer answer;
  const std::optional<Address> address = ParseUrl(call.url);
  if (!address) {
    answer.how = Exchange::BadUrl;
    return answer;
  }
  net::io_context io;
  beast::error_code ec;
  // The monitor's address is a loopback one, or a name the hosts file gives.
  const tcp::resolver::results_type endpoints = tcp::resolver(io).resolve(address->host, address->port, ec);
  if (ec) {
    answer.how = Exchange::Unreachable;
    return answer;
  }
  // Any method other than "GET" is sent as POST.
  http::request<http::string_body> request{call.method == "GET" ? http::verb::get : http::verb::post, call.target,
                                           11};
  request.set(http::field::host, address->hostHeader);
  request.set(http::field::user_agent, "kelunord-send");
  request.set(http::field::connection, "close");
  // Setting replaces a field of the same name, so the caller's headers win over the defaults
  // above, but not over the content type below when there is a body.
  for (const auto& [name, value] : call.headers) request.set(name, value);
  if (!call.body.empty()) request.set(http::field::content_type, "application/json");
  request.body() = call.body;
  // Derives Content-Length from the body, so it must follow the body's assignment.
  request.prepare_payload();

  http::response_parser<http::string_body> parser;
  parser.header_limit(static_cast<uint32_t>(kAnswerHeadBytes));
  parser.body_limit(call.maxBodyBytes);
  beast::flat_buffer buffer(kReadRoom);
  beast::tcp_stream stream(io);
  // One deadline for every step: a peer that drips bytes gains nothing.
  stream.expires_at(deadline);
  stream.async_connect(endpoints, [&](const beast::error_code& connected, const tcp::endpoint&) {
    if (connected) {
      answer.how = connected == beast::error::timeout ? Exchange::ConnectTimeout : Exchange::Unreachable;
      return;
    }
    http::async_write(stream, request, [&](const beast::error_code& written, size_t) {
      if (written) {
        answer.how = Exchange::WriteFailed;
        return;
      }
      // The head alone first: a length over the bound is refused there (the
      // parser reading head and body in one go lets it pass).
      http::async_read_header(stream, buffer, parser, [&](const beast::error_code& head, size_t) {
        if (head) {
          answer.how = ReadFailure(head);
          return;
        }
        // Goes on with the same buffer and parser, since the head's read may already have taken in
        // the start of the body.
        http::async_read(stream, buffer, parser, [&](const beast::error_code& read, size_t) {
          if (read) answer.how = ReadFailure(read);
        });
      });
    });
  });
  // Returns once no step is pending; the callbacks refer to locals of this function, which must
  // outlive it.
  io.run();
  if (answer.how != Exchange::Answered) return answer;
  http::response<http::string_body>& got = parser.get();
  answer.status = static_cast<int>(got.result_int());
  for (const auto& field : got)
    answer.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  answer.body = std::move(got.body());
  return answer;
}

}  // namespace kelunord::send
